#pragma once
// A message box's arguments decoded into what the box shows: no Win32 here, so the rules
// can be checked anywhere.
#include <array>
#include <cstddef>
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
  std::string text;                // "|" already turned into "\n"
  std::string caption;             // may be empty
  int icon_id = 0;                 // system icon id for LoadIcon; 0: no icon
  std::vector<BoxButton> buttons;  // never empty
  std::size_t default_index = 0;   // into buttons
  bool has_cancel = false;         // Escape and the close box end the box only then
};

// The system icon id an icon string names, or 0 when it does not decode exactly.
int DecodeIcon(std::string_view icon);

// Text with each "|" replaced by a line break.
std::string DecodeText(std::string_view text);

BoxLayout Decode(std::string_view text, std::string_view caption, std::string_view icon,
                 LONG buttons, LONG default_button);

// The code of the shown button with dialog id id; 0 when no shown button has that id.
LONG CodeForId(const BoxLayout& layout, int id);

}  // namespace rt::box
