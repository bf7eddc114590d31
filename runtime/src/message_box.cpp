// The message box: a modal dialog of a Static text, an optional Static icon and push
// buttons in the system's message font, laid out before it is made. A thread whose loop has
// been idle since its last box keeps a spare box ready, which its next box only fills.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "box_layout.h"
#include "dialog_template.h"
#include "failure.h"
#include "measuring_dc.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "runtime_thread.h"
#include "spare_box.h"

namespace rt {

namespace {

using detail::FailCall;

static_assert(box::kIdOk == IDOK && box::kIdCancel == IDCANCEL && box::kIdAbort == IDABORT &&
              box::kIdRetry == IDRETRY && box::kIdIgnore == IDIGNORE && box::kIdYes == IDYES &&
              box::kIdNo == IDNO && box::kIdHelp == IDHELP);

constexpr DWORD kBoxStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND | DS_3DLOOK;
// The narrowest client area a box gets, in pixels at 96 dpi: a one-word box still reads
// as a message box.
constexpr int kMinClientWidthAt96 = 200;

// Releases a window's (or, for null, the screen's) device context and restores the font selected
// into it.
class WindowDc {
 public:
  WindowDc(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    if (dc_ == nullptr) FailCall("GetDC");
    old_font_ = SelectObject(dc_, font);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    SelectObject(dc_, old_font_);
    if (!ReleaseDC(hwnd_, dc_)) FailCall("ReleaseDC");
  }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_font_ = nullptr;
};

NONCLIENTMETRICSA NonClientMetrics() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    FailCall("SystemParametersInfoA (SPI_GETNONCLIENTMETRICS)");
  return metrics;
}

// Lengths of what the box measures and shows, which the box keeps far below INT_MAX.
int Length(std::wstring_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) detail::FailWith("Message: text too long.");
  return static_cast<int>(text.size());
}

// Widths in the font selected into a device context, as the text control draws with it.
class FontMeasure : public box::TextMeasure {
 public:
  explicit FontMeasure(HDC dc) : dc_(dc) {}

  int Width(std::wstring_view text) const override {
    if (text.empty()) return 0;
    if (text.find(L'\t') != std::wstring_view::npos) {
      // Tabs as the control expands them.
      RECT rect{0, 0, 0, 0};
      if (DrawTextW(dc_, text.data(), Length(text), &rect,
                    DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX) == 0)
        FailCall("DrawTextW");
      return rect.right - rect.left;
    }
    SIZE size{};
    if (!GetTextExtentPoint32W(dc_, text.data(), Length(text), &size))
      FailCall("GetTextExtentPoint32W");
    return size.cx;
  }

  std::size_t Fit(std::wstring_view text, int width) const override {
    // Only as much is measured as can fit, while each glyph is a pixel wide at least;
    // more when all of that fits (glyphs of no width).
    std::size_t window = std::min(text.size(), static_cast<std::size_t>(std::max(width, 0)) + 1);
    for (;;) {
      const std::wstring_view part = text.substr(0, window);
      if (part.find(L'\t') != std::wstring_view::npos) return TextMeasure::Fit(text, width);
      INT fit = 0;
      SIZE size{};
      if (!part.empty() &&
          !GetTextExtentExPointW(dc_, part.data(), Length(part), width, &fit, nullptr, &size))
        FailCall("GetTextExtentExPointW");
      const auto fitted = static_cast<std::size_t>(std::max(fit, 0));
      if (fitted < window || window == text.size()) return fitted;
      window = std::min(text.size(), window * 2);
    }
  }

 private:
  HDC dc_;
};

// The thread's contexts for measuring a box's text and its caption.
thread_local detail::MeasuringDc text_dc;
thread_local detail::MeasuringDc caption_dc;

// The title bar's font.
LOGFONTW CaptionFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    FailCall("SystemParametersInfoW (SPI_GETNONCLIENTMETRICS)");
  return metrics.lfCaptionFont;
}

// The caption's width in the title bar's font.
int CaptionTextWidth(const std::wstring& caption) {
  if (caption.empty()) return 0;
  return FontMeasure(caption_dc.With(CaptionFont())).Width(caption);
}

// The caption as the title bar of a box with that client width shows it whole: cut to end
// in an ellipsis when it is wider.
std::wstring FittedCaption(const std::wstring& caption, int room) {
  if (caption.empty()) return caption;
  return box::FitLine(caption, std::max(room, 1), FontMeasure(caption_dc.With(CaptionFont())));
}

// Text in the ANSI code page as UTF-16, for the dialog template.
std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) detail::FailWith("Widen: text too long.");
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) FailCall("MultiByteToWideChar");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length) != length)
    FailCall("MultiByteToWideChar");
  return wide;
}

// The lead bytes of the ANSI code page, the one Widen converts the text from: "|" is found
// by character in that same code page.
box::LeadBytes AnsiLeadBytes() {
  CPINFO code_page{};
  if (!GetCPInfo(CP_ACP, &code_page)) FailCall("GetCPInfo");
  return box::LeadBytesFromRanges(code_page.LeadByte);
}

// Text widened for the dialog, ending in an ellipsis when it was cut. Where a character
// may take more than one byte, the cut may have split the last one: it goes too.
std::wstring Widened(const std::string& text, bool cut) {
  std::wstring wide = Widen(text);
  if (!cut) return wide;
  CPINFO code_page{};
  if (!GetCPInfo(CP_ACP, &code_page)) FailCall("GetCPInfo");
  if (code_page.MaxCharSize > 1 && !wide.empty()) wide.pop_back();
  wide.push_back(box::kEllipsis);
  return wide;
}

// A button's label as shown: without its mnemonic's mark.
std::wstring LabelOf(const box::BoxButton& button) {
  std::wstring label;
  for (char c : button.label)
    if (c != '&') label.push_back(static_cast<wchar_t>(c));
  return label;
}

// The message font as a dialog template names it, and the font the dialog makes of it.
struct BoxFont {
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::wstring face;
  bool operator==(const BoxFont& other) const {
    return point_size == other.point_size && weight == other.weight && italic == other.italic &&
           charset == other.charset && face == other.face;
  }
};

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) FailCall("GetDC");
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  if (!ReleaseDC(nullptr, screen)) FailCall("ReleaseDC");
  return dpi > 0 ? dpi : 96;
}

BoxFont MessageFont(int dpi) {
  const NONCLIENTMETRICSA metrics = NonClientMetrics();
  const LOGFONTA& font = metrics.lfMessageFont;
  const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  BoxFont box_font;
  box_font.point_size = static_cast<WORD>(std::min(std::max(1, MulDiv(height, 72, dpi)), 0x7FFF));
  box_font.weight = static_cast<WORD>(std::clamp<LONG>(font.lfWeight, 0, 1000));
  box_font.italic = font.lfItalic;
  box_font.charset = font.lfCharSet;
  box_font.face = Widen(font.lfFaceName);
  return box_font;
}

// The font a dialog makes from its template's, as the dialog manager makes it.
LOGFONTW DialogFont(const BoxFont& box_font, int dpi) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(box_font.point_size, dpi, 72);
  font.lfWeight = box_font.weight;
  font.lfItalic = box_font.italic;
  font.lfCharSet = box_font.charset;
  const std::size_t length = std::min(box_font.face.size(), std::size(font.lfFaceName) - 1);
  std::copy_n(box_font.face.begin(), length, font.lfFaceName);
  return font;
}

// The pixel sizes of the box's dialog units, either reckoned from the font as the dialog
// manager does or read from a box made already; a box whose own differ is laid out again.
struct BoxUnits {
  int margin = 0, button_width = 0, button_height = 0, gap = 0;
  int frame_width = 0, frame_height = 0;
  bool operator==(const BoxUnits& other) const {
    return margin == other.margin && button_width == other.button_width &&
           button_height == other.button_height && gap == other.gap &&
           frame_width == other.frame_width && frame_height == other.frame_height;
  }
};

SIZE FrameFor(DWORD style, DWORD ex_style) {
  RECT frame{0, 0, 0, 0};
  if (!AdjustWindowRectEx(&frame, style, FALSE, ex_style)) FailCall("AdjustWindowRectEx");
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// As the dialog manager reckons its base units: the average width of the Latin letters,
// rounded, and the font's height.
BoxUnits UnitsForFont(HDC dc) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE size{};
  if (!GetTextExtentPoint32W(dc, kLetters, 52, &size)) FailCall("GetTextExtentPoint32W");
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) FailCall("GetTextMetricsW");
  const int x = (size.cx / 26 + 1) / 2, y = metrics.tmHeight;
  BoxUnits units;
  units.margin = MulDiv(7, x, 4);
  units.button_width = MulDiv(50, x, 4);
  units.button_height = MulDiv(14, y, 8);
  units.gap = MulDiv(4, x, 4);
  // A modal frame gets the dialog-frame and window-edge extended styles with it.
  const SIZE frame = FrameFor(kBoxStyle | DS_SETFONT, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
  units.frame_width = frame.cx;
  units.frame_height = frame.cy;
  return units;
}

RECT DialogUnits(HWND hwnd, int x, int y, int cx, int cy) {
  RECT rect{x, y, cx, cy};
  if (!MapDialogRect(hwnd, &rect)) FailCall("MapDialogRect");
  return rect;
}

BoxUnits UnitsOfBox(HWND hwnd) {
  const RECT units = DialogUnits(hwnd, 7, 7, 50, 14);
  BoxUnits box_units;
  box_units.margin = units.left;
  box_units.button_width = units.right;
  box_units.button_height = units.bottom;
  box_units.gap = DialogUnits(hwnd, 4, 4, 0, 0).left;
  const SIZE frame = FrameFor(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                              static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  box_units.frame_width = frame.cx;
  box_units.frame_height = frame.cy;
  return box_units;
}

RECT WorkAreaFor(HWND owner) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);  // null: the primary
  if (!GetMonitorInfoA(monitor, &info)) FailCall("GetMonitorInfoA");
  return info.rcWork;
}

// Where each part of the box goes and what it shows, worked out before the box is made.
struct BoxPlan {
  BoxUnits units;
  RECT work{};  // the work area it fits
  box::Arrangement arrangement;
  std::wstring caption;  // as the title bar shows it
};

// What a box window shows already, so that filling it again changes only what differs.
struct Shown {
  bool ready = false;  // its icon's place, close box and default button are set
  BoxUnits units;      // read from the window
  std::wstring text, caption;
  std::vector<box::Place> places;  // the icon's (if any), the text's, then the buttons'
  RECT rect{};
  int icon_id = 0;
};

struct BoxState {
  const box::BoxLayout* layout;
  std::wstring text;     // as given, cut to what the box takes
  std::wstring caption;  // likewise
  HWND owner = nullptr;
  BoxPlan plan{};
  Shown shown{};    // by the box's window
  LONG result = 0;  // the code of the button that ended the box; 0 while it is open
};

// Measures the parts of the box in the font selected into dc, with the sizes units gives,
// and arranges them (box_layout) in the work area of the box's owner.
BoxPlan PlanBox(const BoxState& state, const BoxUnits& units, HDC dc) {
  const box::BoxLayout& layout = *state.layout;
  const RECT work = WorkAreaFor(state.owner);
  box::BoxMetrics metrics;
  metrics.margin = units.margin;
  metrics.button_width = units.button_width;
  metrics.button_height = units.button_height;
  metrics.gap = units.gap;
  metrics.frame_width = units.frame_width;
  metrics.frame_height = units.frame_height;
  metrics.work_width = work.right - work.left;
  metrics.work_height = work.bottom - work.top;
  if (layout.icon_id != 0) {
    metrics.icon_width = GetSystemMetrics(SM_CXICON);
    metrics.icon_height = GetSystemMetrics(SM_CYICON);
  }

  const FontMeasure measure(dc);
  TEXTMETRICW text_metrics{};
  if (!GetTextMetricsW(dc, &text_metrics)) FailCall("GetTextMetricsW");
  metrics.line_height = text_metrics.tmHeight;
  // The glyphs as drawn may reach past the advance widths measured (a substituted font
  // can draw a few pixels wider than it measures), and the control clips its text: one
  // average character of room keeps the last one whole.
  metrics.slack = text_metrics.tmAveCharWidth;
  for (const box::BoxButton& button : layout.buttons) {
    metrics.button_width =
        std::max(metrics.button_width, measure.Width(LabelOf(button)) + 2 * metrics.margin);
  }
  metrics.min_client_width = MulDiv(kMinClientWidthAt96, GetDeviceCaps(dc, LOGPIXELSX), 96);
  // The title bar holds the caption and the close button, with a margin either side.
  const int title_bar_buttons = GetSystemMetrics(SM_CXSIZE) + 2 * metrics.margin;
  metrics.caption_width = CaptionTextWidth(state.caption) + title_bar_buttons;

  BoxPlan plan;
  plan.units = units;
  plan.work = work;
  plan.arrangement = box::Arrange(metrics, state.text, layout.buttons.size(), measure);
  plan.caption =
      metrics.caption_width > plan.arrangement.client_width
          ? FittedCaption(state.caption, plan.arrangement.client_width - title_bar_buttons)
          : state.caption;
  return plan;
}

// Whether a plan made before still fits the work area the owner's box goes in now.
bool SameWorkArea(const BoxPlan& plan, HWND owner) {
  const RECT work = WorkAreaFor(owner);
  return EqualRect(&work, &plan.work) != FALSE;
}

// The plan made before the box, in a font made as the dialog will make its own.
BoxPlan PlanAhead(const BoxState& state, const BoxFont& font, int dpi) {
  HDC dc = text_dc.With(DialogFont(font, dpi));
  return PlanBox(state, UnitsForFont(dc), dc);
}

// The box's template: its caption, text and buttons; an empty box's (a spare's) when texts
// are not given.
detail::DialogTemplate BuildTemplate(const box::BoxLayout& layout, const BoxFont& font,
                                     std::wstring_view caption, std::wstring_view text) {
  detail::DialogTemplate dialog(kBoxStyle, 0, caption, font.point_size, font.weight, font.italic,
                                font.charset, font.face);
  if (layout.icon_id != 0) {
    dialog.AddControl(detail::DialogTemplate::kStatic, SS_ICON, box::kIdIcon, L"");
  }
  dialog.AddControl(detail::DialogTemplate::kStatic, SS_LEFT | SS_NOPREFIX, box::kIdText, text);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == layout.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) style |= WS_GROUP;
    dialog.AddControl(detail::DialogTemplate::kButton, style, layout.buttons[i].id,
                      Widen(layout.buttons[i].label));
  }
  return dialog;
}

bool SamePlace(const box::Place& a, const box::Place& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Where the box goes: centred on its owner or on the screen, kept inside the work area.
RECT BoxRect(const BoxState& state, const box::Arrangement& arrangement) {
  const RECT& work = state.plan.work;
  const int width = arrangement.width, height = arrangement.height;
  RECT around = work;
  if (state.owner != nullptr && !GetWindowRect(state.owner, &around)) FailCall("GetWindowRect");
  int left = around.left + ((around.right - around.left) - width) / 2;
  int top = around.top + ((around.bottom - around.top) - height) / 2;
  left = std::clamp<int>(left, work.left, std::max<int>(work.left, work.right - width));
  top = std::clamp<int>(top, work.top, std::max<int>(work.top, work.bottom - height));
  return {left, top, left + width, top + height};
}

// The plan again, measured in the very font the box got, when the box's units differ from
// those the plan was made with.
void CheckPlan(HWND hwnd, const BoxState& state, BoxPlan& plan, Shown& shown) {
  if (!shown.ready) shown.units = UnitsOfBox(hwnd);
  if (shown.units == plan.units) return;
  auto* font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  WindowDc dc(hwnd, font);
  plan = PlanBox(state, shown.units, dc.get());
}

// Escape and the close box give Cancel where it is shown, and OK on a box of OK alone: that
// is OK's own meaning there. Otherwise only a button ends the box.
LONG CloseCode(const box::BoxLayout& layout) {
  if (layout.has_cancel) return BUTTON::Cancel;
  if (layout.buttons.size() == 1 && layout.buttons[0].id == box::kIdOk) return BUTTON::Ok;
  return 0;
}

// The sound for a box with that icon, as the system's box plays it: the icon's kind, or the
// default sound for a box with none or another icon.
UINT SoundForIcon(int icon_id) {
  switch (icon_id) {
    case 32513:  // IDI_HAND
      return MB_ICONHAND;
    case 32514:  // IDI_QUESTION
      return MB_ICONQUESTION;
    case 32515:  // IDI_EXCLAMATION
      return MB_ICONEXCLAMATION;
    case 32516:  // IDI_ASTERISK
      return MB_ICONASTERISK;
    default:
      return MB_OK;
  }
}

// Where a box is put: now (a spare, while hidden, so that a box like it needs no move), or
// by the call that shows it, which moves it too.
enum class Placing { Now, AtShow };

// Puts the box where its plan has it, with the other SetWindowPos flags given.
void PlaceBox(HWND hwnd, const BoxState& state, Shown& shown, UINT flags) {
  const RECT rect = BoxRect(state, state.plan.arrangement);
  if (shown.ready && EqualRect(&rect, &shown.rect)) {
    if ((flags & SWP_SHOWWINDOW) == 0) return;
    flags |= SWP_NOMOVE | SWP_NOSIZE;
  }
  if (!SetWindowPos(hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, flags))
    FailCall("SetWindowPos");
  shown.rect = rect;
}

// Gives the box the texts, icon, default button and close box of state, and puts its parts
// where the plan has them; what the window shows already (shown) stays.
void FillBox(HWND hwnd, BoxState& state, Shown& shown, Placing placing) {
  const box::BoxLayout& layout = *state.layout;
  BoxPlan& plan = state.plan;
  CheckPlan(hwnd, state, plan, shown);
  if (shown.text != plan.arrangement.text) {
    if (!SetDlgItemTextW(hwnd, box::kIdText, plan.arrangement.text.c_str()))
      FailCall("SetDlgItemTextW");
    shown.text = plan.arrangement.text;
  }
  if (shown.caption != plan.caption) {
    if (!SetWindowTextW(hwnd, plan.caption.c_str())) FailCall("SetWindowTextW");
    shown.caption = plan.caption;
  }

  const box::Arrangement& arrangement = plan.arrangement;
  std::vector<std::pair<int, box::Place>> places;
  if (layout.icon_id != 0) places.emplace_back(box::kIdIcon, arrangement.icon);
  places.emplace_back(box::kIdText, arrangement.text_place);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    places.emplace_back(layout.buttons[i].id, arrangement.buttons[i]);
  shown.places.resize(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto& [id, place] = places[i];
    if (shown.ready && SamePlace(shown.places[i], place)) continue;
    HWND control = GetDlgItem(hwnd, id);
    if (control == nullptr) FailCall("GetDlgItem");
    if (!MoveWindow(control, place.x, place.y, place.width, place.height, FALSE))
      FailCall("MoveWindow");
    shown.places[i] = place;
  }
  if (placing == Placing::Now) PlaceBox(hwnd, state, shown, SWP_NOZORDER | SWP_NOACTIVATE);

  if (layout.icon_id != shown.icon_id) {
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(layout.icon_id));
    if (icon == nullptr) FailCall("LoadIconW");
    SendDlgItemMessageW(hwnd, box::kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    shown.icon_id = layout.icon_id;
  }
  if (!shown.ready) {
    // Without a button for them the close box and Alt+F4 do nothing.
    if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
      EnableMenuItem(menu, SC_CLOSE,
                     MF_BYCOMMAND | (CloseCode(layout) != 0 ? MF_ENABLED : MF_GRAYED));
    }
    const int default_id = layout.buttons[layout.default_index].id;
    SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(default_id), 0);
    shown.ready = true;
  }
}

// The box as the system's box copies itself: caption, text (its line breaks as CRLF) and
// the buttons' labels, between lines of dashes.
std::wstring CopyText(const BoxState& state) {
  const std::wstring rule = std::wstring(27, L'-') + L"\r\n";
  std::wstring copy = rule + state.caption + L"\r\n" + rule;
  for (std::size_t i = 0; i < state.text.size(); ++i) {
    const wchar_t c = state.text[i];
    if (c == L'\r' || c == L'\n') {
      copy += L"\r\n";
      if (c == L'\r' && i + 1 < state.text.size() && state.text[i + 1] == L'\n') ++i;
    } else {
      copy.push_back(c);
    }
  }
  copy += L"\r\n" + rule;
  for (const box::BoxButton& button : state.layout->buttons) copy += LabelOf(button) + L"   ";
  copy += L"\r\n" + rule;
  return copy;
}

// Puts the box's copy on the clipboard as Unicode text (the system adds the other text
// forms). A clipboard another program holds open takes nothing, as with any copy.
void CopyBox(HWND hwnd, const BoxState& state) {
  const std::wstring copy = CopyText(state);
  const std::size_t bytes = (copy.size() + 1) * sizeof(wchar_t);
  if (!OpenClipboard(hwnd)) return;
  if (!EmptyClipboard()) FailCall("EmptyClipboard");
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) FailCall("GlobalAlloc");
  void* data = GlobalLock(memory);
  if (data == nullptr) FailCall("GlobalLock");
  std::copy_n(copy.c_str(), copy.size() + 1, static_cast<wchar_t*>(data));
  GlobalUnlock(memory);
  // The clipboard owns the memory once it has taken it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) FailCall("SetClipboardData");
  if (!CloseClipboard()) FailCall("CloseClipboard");
}

// The index of the box's button that control is; none for other windows.
std::optional<std::size_t> ButtonIndex(HWND box, const box::BoxLayout& layout, HWND control) {
  if (control == nullptr || GetParent(control) != box) return std::nullopt;
  const int id = GetDlgCtrlID(control);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    if (layout.buttons[i].id == id) return i;
  return std::nullopt;
}

// The button an arrow key moves the focus to from the focused one: the next or previous
// in the row, round from the last to the first; null for other keys.
HWND ArrowTarget(HWND box, const box::BoxLayout& layout, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return nullptr;
  const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
  if (!back && msg.wParam != VK_RIGHT && msg.wParam != VK_DOWN) return nullptr;
  const std::optional<std::size_t> at = ButtonIndex(box, layout, msg.hwnd);
  if (!at) return nullptr;
  const std::size_t count = layout.buttons.size();
  return GetDlgItem(box, layout.buttons[(back ? *at + count - 1 : *at + 1) % count].id);
}

// Enter on a button presses that button, the focused one, whichever is marked default.
bool IsEnterOnButton(HWND box, const box::BoxLayout& layout, const MSG& msg) {
  return msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
         ButtonIndex(box, layout, msg.hwnd).has_value();
}

bool IsCopyKey(HWND box, const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == 'C' || msg.wParam == VK_INSERT) &&
         GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 &&
         (msg.hwnd == box || IsChild(box, msg.hwnd));
}

// A thread's spare box: made, hidden, while its loop is idle after a box, in the shape of
// that box (icon or none, buttons, default) and showing its texts, for the next box of that
// shape and owner to fill. A box of another shape or owner is made afresh, and the spare goes.
struct SpareBox {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  Shown shown;
  // The thread's last box, which the spare is made like; none before its first.
  std::optional<box::BoxLayout> last;
  std::wstring text, caption;
  BoxPlan plan;
  BoxFont font;
  SpareBox() = default;
  SpareBox(const SpareBox&) = delete;
  SpareBox& operator=(const SpareBox&) = delete;
  ~SpareBox() {
    // The thread's windows go with it anyway; a spare already going needs nothing.
    // NOLINTNEXTLINE(bugprone-unused-return-value)
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
};

thread_local SpareBox spare;

bool SameShape(const box::BoxLayout& a, const box::BoxLayout& b) {
  if (a.buttons.size() != b.buttons.size() || (a.icon_id != 0) != (b.icon_id != 0) ||
      a.default_index != b.default_index)
    return false;
  for (std::size_t i = 0; i < a.buttons.size(); ++i)
    if (a.buttons[i].id != b.buttons[i].id) return false;
  return true;
}

// Whether the spare can be the box of state: it has its shape and owner. What it shows
// is kept current by the spare itself, which goes when the system's settings change.
bool SpareFits(const BoxState& state) {
  return spare.hwnd != nullptr && spare.last && SameShape(*spare.last, *state.layout) &&
         spare.owner == state.owner && IsWindow(spare.hwnd);
}

// The spare, filled for state, when it fits the box; otherwise null, and the spare goes.
HWND SpareFor(BoxState& state) {
  if (spare.hwnd == nullptr) return nullptr;
  const bool fits = SpareFits(state);
  HWND hwnd = std::exchange(spare.hwnd, nullptr);
  if (!fits) {
    if (IsWindow(hwnd) && !DestroyWindow(hwnd)) FailCall("DestroyWindow");
    return nullptr;
  }
  state.shown = std::move(spare.shown);
  SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  FillBox(hwnd, state, state.shown, Placing::AtShow);
  return hwnd;
}

BoxState* StateOf(HWND hwnd) {
  return reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // A spare (no state) is filled when a box takes it.
      if (lparam == 0) return FALSE;
      SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
      auto& state = *reinterpret_cast<BoxState*>(lparam);
      FillBox(hwnd, state, state.shown, Placing::AtShow);
      return FALSE;  // the focus is set once the box shows: setting it now activates it
    }
    case WM_COMMAND: {
      BoxState* state = StateOf(hwnd);
      if (state == nullptr || HIWORD(wparam) != BN_CLICKED) return FALSE;
      LONG code = box::CodeForId(*state->layout, LOWORD(wparam));
      // Escape sends IDCANCEL, Cancel's id.
      if (code == 0 && LOWORD(wparam) == IDCANCEL) code = CloseCode(*state->layout);
      if (code != 0 && state->result == 0) state->result = code;
      return TRUE;
    }
    case WM_CLOSE: {
      BoxState* state = StateOf(hwnd);
      if (state != nullptr && state->result == 0) state->result = CloseCode(*state->layout);
      return TRUE;
    }
    case WM_COPY: {
      if (const BoxState* state = StateOf(hwnd)) CopyBox(hwnd, *state);
      return TRUE;
    }
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
      // A spare laid out for the settings of before goes, and is made again for the new ones.
      if (hwnd == spare.hwnd && !DestroyWindow(hwnd)) FailCall("DestroyWindow");
      return FALSE;
    case WM_NCDESTROY:
      // A spare destroyed by other code is made again when the loop is next idle.
      if (hwnd == spare.hwnd) spare.hwnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

HWND OwnerWindow() {
  HWND owner = detail::LastOpenedWindow(ThreadNumber());
  return owner != nullptr && IsWindow(owner) ? owner : nullptr;
}

// The box's window, modal to its owner as a dialog box is: the owner takes no input while
// the box is open (one disabled already stays so), and is enabled again before the box
// goes, so that it is the window activated then. The box is moved into place and shown in
// one call, active, with its sound and the focus on its default button.
class ModalBox {
 public:
  ModalBox(HWND hwnd, BoxState& state) : hwnd_(hwnd), owner_(state.owner) {
    if (hwnd_ == nullptr) FailCall("CreateDialogIndirectParamW");
    owner_disabled_ = owner_ != nullptr && !EnableWindow(owner_, FALSE);
    PlaceBox(hwnd_, state, state.shown, SWP_SHOWWINDOW);
    const box::BoxLayout& layout = *state.layout;
    SetFocus(GetDlgItem(hwnd_, layout.buttons[layout.default_index].id));
    // A machine without sound is no fault of the box's: what the call answers does not matter.
    MessageBeep(SoundForIcon(layout.icon_id));
  }
  ModalBox(const ModalBox&) = delete;
  ModalBox& operator=(const ModalBox&) = delete;
  ~ModalBox() {
    if (owner_disabled_) EnableWindow(owner_, TRUE);
    // A box that other code of its thread is destroying refuses a second DestroyWindow: no fault.
    // NOLINTNEXTLINE(bugprone-unused-return-value)
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
  HWND owner_;
  bool owner_disabled_ = false;
};

// Shows the box until one of its buttons ends it, and returns that button's code; 0 when
// other code of the thread destroyed the box first. A WM_QUIT is dropped, as the runtime's
// event loop drops it: the box stays open and none is left behind.
LONG RunBox(BoxState& state, const BoxFont& font) {
  state.result = 0;
  HWND hwnd = SpareFor(state);
  if (hwnd == nullptr) {
    // Made with its texts, laid out already.
    const detail::DialogTemplate dialog =
        BuildTemplate(*state.layout, font, state.plan.caption, state.plan.arrangement.text);
    state.shown = {};
    state.shown.text = state.plan.arrangement.text;
    state.shown.caption = state.plan.caption;
    hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), state.owner, BoxProc,
                                      reinterpret_cast<LPARAM>(&state));
  }
  const ModalBox box(hwnd, state);
  MSG msg;
  while (state.result == 0 && IsWindow(box.get())) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) FailCall("GetMessageW");
    if (got == 0) continue;  // WM_QUIT
    if (IsCopyKey(box.get(), msg)) {
      CopyBox(box.get(), state);
    } else if (HWND next = ArrowTarget(box.get(), *state.layout, msg)) {
      SendMessageW(box.get(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    } else if (IsEnterOnButton(box.get(), *state.layout, msg)) {
      SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
    } else if (!IsDialogMessageW(box.get(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return state.result;
}

}  // namespace

LONG Message(std::string_view text, std::string_view caption, std::string_view icon, LONG buttons,
             LONG default_button, LONG /*style*/) {
  const box::BoxLayout layout =
      box::Decode(text, caption, icon, buttons, default_button, AnsiLeadBytes());
  BoxState state{&layout, Widened(layout.text, layout.text_cut),
                 Widened(layout.caption, layout.caption_cut)};
  state.owner = OwnerWindow();
  // Laid out before it is made, so that the box is made with its texts and a spare box only
  // needs filling; a box like the last one takes its layout.
  const bool spare_fits = SpareFits(state);
  const BoxFont font = spare_fits ? spare.font : MessageFont(ScreenDpi());
  if (spare_fits && spare.text == state.text && spare.caption == state.caption &&
      SameWorkArea(spare.plan, state.owner)) {
    state.plan = spare.plan;
  } else {
    state.plan = PlanAhead(state, font, ScreenDpi());
  }
  // Only a button ends a box: one destroyed without one shows again, to its owner of then.
  LONG code = 0;
  while (code == 0) {
    code = RunBox(state, font);
    state.owner = OwnerWindow();
  }
  spare.last = layout;
  spare.text = std::move(state.text);
  spare.caption = std::move(state.caption);
  spare.plan = std::move(state.plan);
  spare.font = font;
  return code;
}

}  // namespace rt

namespace rt::detail {

bool SpareBoxWanted() { return spare.last.has_value() && spare.hwnd == nullptr; }

void MakeSpareBox() {
  if (!SpareBoxWanted()) return;
  BoxState state{&*spare.last, spare.text, spare.caption};
  state.owner = OwnerWindow();
  const int dpi = ScreenDpi();
  const BoxFont font = MessageFont(dpi);
  if (font == spare.font && SameWorkArea(spare.plan, state.owner)) {
    state.plan = spare.plan;
  } else {
    state.plan = PlanAhead(state, font, dpi);
    spare.font = font;
  }
  const DialogTemplate dialog = BuildTemplate(*spare.last, spare.font, L"", L"");
  HWND hwnd =
      CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), state.owner, BoxProc, 0);
  if (hwnd == nullptr) FailCall("CreateDialogIndirectParamW");
  FillBox(hwnd, state, state.shown, Placing::Now);
  spare.hwnd = hwnd;
  spare.owner = state.owner;
  spare.shown = std::move(state.shown);
  spare.plan = std::move(state.plan);
}

}  // namespace rt::detail
