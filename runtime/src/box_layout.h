#pragma once
// A message box's arguments decoded into what the box shows, and where each part of it
// goes: no Win32 here, so the rules can be checked anywhere. Text is measured through
// TextMeasure, which the box implements with the dialog's own font.
#include <array>
#include <bitset>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/types.h"

namespace rt::box {

// Dialog control ids of the buttons: the system's standard ones, so that Enter, Escape
// and the close box behave as in any dialog (IDCANCEL is the id Escape sends).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdText = 100;
inline constexpr int kIdIcon = 101;

// The most bytes of text and caption a box takes, in the program's ANSI code page (as many
// characters in a single-byte code page, about half as many in a double-byte one); the rest
// is cut off. A window text of 32,767 or more characters does not reach its window whole (its
// length wraps at 16 bits on the way), and no screen shows that much in one box or one title
// bar. The text shown adds a line break where a word breaks, and stays inside the system's
// limit.
inline constexpr std::size_t kMaxTextLength = 30000;
inline constexpr std::size_t kMaxCaptionLength = 2000;

// Ends what is cut off, and the last line shown of a text taller than the screen.
inline constexpr wchar_t kEllipsis = L'\u2026';

struct BoxButton {
  LONG code;
  int id;
  std::string_view label;
};

// In the order the box shows them, left to right.
inline constexpr std::array<BoxButton, 8> kButtons{{
    {1, kIdOk, "OK"},
    {2, kIdYes, "&Yes"},
    {4, kIdNo, "&No"},
    {8, kIdAbort, "&Abort"},
    {16, kIdRetry, "&Retry"},
    {32, kIdIgnore, "&Ignore"},
    {64, kIdCancel, "Cancel"},
    {128, kIdHelp, "&Help"},
}};

struct BoxLayout {
  std::string text;                // "|" already turned into "\n"; at most kMaxTextLength
  std::string caption;             // may be empty; at most kMaxCaptionLength
  bool text_cut = false;           // text was longer: it is to end in kEllipsis
  bool caption_cut = false;        // likewise the caption
  int icon_id = 0;                 // system icon id for LoadIcon; 0: no icon
  std::vector<BoxButton> buttons;  // never empty
  std::size_t default_index = 0;   // into buttons
  bool has_cancel = false;         // Escape and the close box end the box only then
};

// The system icon id an icon string names, or 0 when it does not decode exactly.
int DecodeIcon(std::string_view icon);

// Text up to its first NUL, as the runtime's C strings end there.
std::string_view UpToNul(std::string_view text);

// The bytes that start a two-byte character in the code page the caller's text is in; none
// in a single-byte code page. The byte after one belongs to its character, even a "|".
using LeadBytes = std::bitset<256>;

// Lead bytes from the ranges the system gives for a code page (CPINFO's LeadByte): pairs of
// first and last byte, ended by a pair of zeros.
LeadBytes LeadBytesFromRanges(std::span<const unsigned char> ranges);

// Text with each "|" character replaced by a line break; a "|" byte that is the second half
// of a two-byte character stays.
std::string DecodeText(std::string_view text, const LeadBytes& lead_bytes);

BoxLayout Decode(std::string_view text, std::string_view caption, std::string_view icon,
                 LONG buttons, LONG default_button, const LeadBytes& lead_bytes);

// The code of the shown button with dialog id id; 0 when no shown button has that id.
LONG CodeForId(const BoxLayout& layout, int id);

// Widths of text as the box's text control draws it, in pixels.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int Width(std::wstring_view text) const = 0;
  // How many leading characters of text fit in width; by default searched through Width.
  virtual std::size_t Fit(std::wstring_view text, int width) const;
};

// The text as lines of at most width each, as an edit control breaks it: at "\n", "\r\n"
// and "\r"; after the last space or tab that leaves a line inside the width, dropping the
// spaces there; and inside a word wider than a line, at its last character that fits (never
// between the two halves of a surrogate pair). Every line has a character at least, so a
// glyph wider than width gets a line of its own. No more than max_lines lines are made.
std::vector<std::wstring> BreakLines(std::wstring_view text, int width, const TextMeasure& measure,
                                     std::size_t max_lines);

// Line shortened until it fits width with kEllipsis after it, which it then ends in (the
// ellipsis alone when nothing else fits); blanks before the ellipsis go too.
std::wstring EndInEllipsis(std::wstring line, int width, const TextMeasure& measure);

// Text as one line of at most width: whole when it fits, else cut to end in kEllipsis.
std::wstring FitLine(std::wstring_view text, int width, const TextMeasure& measure);

// Lines cut to max_lines (at least one): when lines are dropped, the last one kept ends in
// kEllipsis, shortened until it fits width with it. Returns whether anything was dropped.
bool CutLines(std::vector<std::wstring>& lines, std::size_t max_lines, int width,
              const TextMeasure& measure);

// What the box and its parts measure, in pixels.
struct BoxMetrics {
  int work_width = 0, work_height = 0;    // the work area the box must stay in
  int frame_width = 0, frame_height = 0;  // what the frame adds around the client area
  int margin = 0;                         // around the parts and between them
  int gap = 0;                            // between two buttons
  int icon_width = 0, icon_height = 0;    // 0 without an icon
  int button_width = 0, button_height = 0;
  int min_client_width = 0;  // a short box still reads as a message box
  int caption_width = 0;     // the caption with the title bar's buttons and margins
  int line_height = 0;
  int slack = 0;  // room beside the widest line: glyphs may be drawn past their advance
};

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Arrangement {
  std::wstring text;  // the lines shown, joined by "\n"
  bool text_cut = false;
  int width = 0, height = 0;  // of the box, frame included; never more than the work area
  int client_width = 0, client_height = 0;
  Place icon, text_place;
  std::vector<Place> buttons;  // in the order given, in rows as wide as the box allows
};

// Lays the box out: the text in lines of at most two thirds of the work area's width,
// icon to its left, the buttons in centred rows below, all inside a box that fits the work
// area. Text taller than the room left is cut at its last whole line.
Arrangement Arrange(const BoxMetrics& metrics, std::wstring_view text, std::size_t button_count,
                    const TextMeasure& measure);

}  // namespace rt::box
