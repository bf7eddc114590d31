// The message box: a modal dialog of a Static text, an optional Static icon and push
// buttons, laid out at WM_INITDIALOG in the system's message font.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "box_layout.h"
#include "dialog_template.h"
#include "failure.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "runtime_thread.h"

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

struct BoxState {
  const box::BoxLayout* layout;
  std::wstring text;     // as given, cut to what the box takes
  std::wstring caption;  // likewise
  HWND owner = nullptr;
  LONG result = 0;  // the code of the button that ended the box; 0 while it is open
};

// Releases a window's device context and restores the font selected into it.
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

// Deletes the font it owns when it goes.
class UniqueFont {
 public:
  explicit UniqueFont(const LOGFONTA& font) : font_(CreateFontIndirectA(&font)) {
    if (font_ == nullptr) FailCall("CreateFontIndirectA");
  }
  UniqueFont(const UniqueFont&) = delete;
  UniqueFont& operator=(const UniqueFont&) = delete;
  ~UniqueFont() {
    if (!DeleteObject(font_)) FailCall("DeleteObject");
  }
  HFONT get() const { return font_; }

 private:
  HFONT font_;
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

// The caption's width in the title bar's font.
int CaptionTextWidth(HWND hwnd, const std::wstring& caption) {
  if (caption.empty()) return 0;
  const UniqueFont font(NonClientMetrics().lfCaptionFont);
  WindowDc dc(hwnd, font.get());
  return FontMeasure(dc.get()).Width(caption);
}

// The caption as the title bar of a box with that client width shows it whole: cut to end
// in an ellipsis when it is wider.
std::wstring FittedCaption(HWND hwnd, const std::wstring& caption, int room) {
  if (caption.empty()) return caption;
  const UniqueFont font(NonClientMetrics().lfCaptionFont);
  WindowDc dc(hwnd, font.get());
  return box::FitLine(caption, std::max(room, 1), FontMeasure(dc.get()));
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

detail::DialogTemplate BuildTemplate(const box::BoxLayout& layout, const std::wstring& caption) {
  const NONCLIENTMETRICSA metrics = NonClientMetrics();
  const LOGFONTA& font = metrics.lfMessageFont;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) FailCall("GetDC");
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  if (!ReleaseDC(nullptr, screen)) FailCall("ReleaseDC");
  const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  const int points = std::max(1, MulDiv(height, 72, dpi > 0 ? dpi : 96));

  const WORD point_size = static_cast<WORD>(std::min(points, 0x7FFF));
  const WORD weight = static_cast<WORD>(std::clamp<LONG>(font.lfWeight, 0, 1000));
  detail::DialogTemplate dialog(kBoxStyle, 0, caption, point_size, weight, font.lfItalic,
                                font.lfCharSet, Widen(font.lfFaceName));
  if (layout.icon_id != 0) {
    dialog.AddControl(detail::DialogTemplate::kStatic, SS_ICON, box::kIdIcon, L"");
  }
  // The text comes at WM_INITDIALOG, in the lines the box breaks it into.
  dialog.AddControl(detail::DialogTemplate::kStatic, SS_LEFT | SS_NOPREFIX, box::kIdText, L"");
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == layout.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) style |= WS_GROUP;
    dialog.AddControl(detail::DialogTemplate::kButton, style, layout.buttons[i].id,
                      Widen(layout.buttons[i].label));
  }
  return dialog;
}

RECT DialogUnits(HWND hwnd, int x, int y, int cx, int cy) {
  RECT rect{x, y, cx, cy};
  if (!MapDialogRect(hwnd, &rect)) FailCall("MapDialogRect");
  return rect;
}

RECT WorkAreaFor(HWND owner) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);  // null: the primary
  if (!GetMonitorInfoA(monitor, &info)) FailCall("GetMonitorInfoA");
  return info.rcWork;
}

void MoveControl(HWND dialog, int id, const box::Place& place) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) FailCall("GetDlgItem");
  if (!MoveWindow(control, place.x, place.y, place.width, place.height, FALSE))
    FailCall("MoveWindow");
}

// Measures the parts of the box in its own font and frame, arranges them (box_layout),
// gives the text control the lines to show, and centres the box on its owner or on the
// screen, kept inside the work area.
void Layout(HWND hwnd, const BoxState& state) {
  const box::BoxLayout& layout = *state.layout;
  const RECT units = DialogUnits(hwnd, 7, 7, 50, 14);
  const RECT work = WorkAreaFor(state.owner);
  box::BoxMetrics metrics;
  metrics.margin = units.left;
  metrics.button_width = units.right;
  metrics.button_height = units.bottom;
  metrics.gap = DialogUnits(hwnd, 4, 4, 0, 0).left;
  metrics.work_width = work.right - work.left;
  metrics.work_height = work.bottom - work.top;

  const auto style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  if (!AdjustWindowRectEx(&frame, style, FALSE, ex_style)) FailCall("AdjustWindowRectEx");
  metrics.frame_width = frame.right - frame.left;
  metrics.frame_height = frame.bottom - frame.top;
  if (layout.icon_id != 0) {
    metrics.icon_width = GetSystemMetrics(SM_CXICON);
    metrics.icon_height = GetSystemMetrics(SM_CYICON);
  }

  // Measured with the very font the text control got from the dialog.
  auto* font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  WindowDc dc(hwnd, font);
  const FontMeasure measure(dc.get());
  TEXTMETRICW text_metrics{};
  if (!GetTextMetricsW(dc.get(), &text_metrics)) FailCall("GetTextMetricsW");
  metrics.line_height = text_metrics.tmHeight;
  // The glyphs as drawn may reach past the advance widths measured (a substituted font
  // can draw a few pixels wider than it measures), and the control clips its text: one
  // average character of room keeps the last one whole.
  metrics.slack = text_metrics.tmAveCharWidth;
  for (const box::BoxButton& button : layout.buttons) {
    std::wstring label;
    for (char c : button.label)
      if (c != '&') label.push_back(static_cast<wchar_t>(c));
    metrics.button_width =
        std::max(metrics.button_width, measure.Width(label) + 2 * metrics.margin);
  }
  metrics.min_client_width = MulDiv(kMinClientWidthAt96, GetDeviceCaps(dc.get(), LOGPIXELSX), 96);
  // The title bar holds the caption and the close button, with a margin either side.
  const int title_bar_buttons = GetSystemMetrics(SM_CXSIZE) + 2 * metrics.margin;
  metrics.caption_width = CaptionTextWidth(hwnd, state.caption) + title_bar_buttons;

  const box::Arrangement arrangement =
      box::Arrange(metrics, state.text, layout.buttons.size(), measure);
  if (!SetDlgItemTextW(hwnd, box::kIdText, arrangement.text.c_str())) FailCall("SetDlgItemTextW");
  if (metrics.caption_width > arrangement.client_width) {
    const std::wstring caption =
        FittedCaption(hwnd, state.caption, arrangement.client_width - title_bar_buttons);
    if (!SetWindowTextW(hwnd, caption.c_str())) FailCall("SetWindowTextW");
  }
  if (layout.icon_id != 0) MoveControl(hwnd, box::kIdIcon, arrangement.icon);
  MoveControl(hwnd, box::kIdText, arrangement.text_place);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    MoveControl(hwnd, layout.buttons[i].id, arrangement.buttons[i]);

  const int width = arrangement.width, height = arrangement.height;
  RECT around = work;
  if (state.owner != nullptr && !GetWindowRect(state.owner, &around)) FailCall("GetWindowRect");
  int left = around.left + ((around.right - around.left) - width) / 2;
  int top = around.top + ((around.bottom - around.top) - height) / 2;
  left = std::clamp<int>(left, work.left, std::max<int>(work.left, work.right - width));
  top = std::clamp<int>(top, work.top, std::max<int>(work.top, work.bottom - height));
  if (!SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
    FailCall("SetWindowPos");
}

BoxState* StateOf(HWND hwnd) {
  return reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
      const auto& state = *reinterpret_cast<const BoxState*>(lparam);
      const box::BoxLayout& layout = *state.layout;
      Layout(hwnd, state);
      if (layout.icon_id != 0) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(layout.icon_id));
        if (icon == nullptr) FailCall("LoadIconW");
        SendDlgItemMessageW(hwnd, box::kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      }
      if (!layout.has_cancel) {
        // Only a button ends the box: without Cancel the close box does nothing.
        if (HMENU menu = GetSystemMenu(hwnd, FALSE))
          EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      }
      const int default_id = layout.buttons[layout.default_index].id;
      SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(default_id), 0);
      SetFocus(GetDlgItem(hwnd, default_id));
      return FALSE;  // focus set here
    }
    case WM_COMMAND: {
      BoxState* state = StateOf(hwnd);
      if (state == nullptr || HIWORD(wparam) != BN_CLICKED) return FALSE;
      // Escape sends IDCANCEL, which names a shown button only when Cancel is there.
      const LONG code = box::CodeForId(*state->layout, LOWORD(wparam));
      if (code != 0 && state->result == 0) state->result = code;
      return TRUE;
    }
    case WM_CLOSE: {
      BoxState* state = StateOf(hwnd);
      if (state != nullptr && state->layout->has_cancel && state->result == 0)
        state->result = BUTTON::Cancel;
      return TRUE;
    }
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
// goes, so that it is the window activated then.
class ModalBox {
 public:
  ModalBox(const detail::DialogTemplate& dialog, BoxState& state)
      : hwnd_(CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), state.owner,
                                         BoxProc, reinterpret_cast<LPARAM>(&state))),
        owner_(state.owner) {
    if (hwnd_ == nullptr) FailCall("CreateDialogIndirectParamW");
    owner_disabled_ = owner_ != nullptr && !EnableWindow(owner_, FALSE);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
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
LONG RunBox(const detail::DialogTemplate& dialog, BoxState& state) {
  state.owner = OwnerWindow();
  state.result = 0;
  const ModalBox box(dialog, state);
  MSG msg;
  while (state.result == 0 && IsWindow(box.get())) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) FailCall("GetMessageW");
    if (got == 0) continue;  // WM_QUIT
    if (!IsDialogMessageW(box.get(), &msg)) {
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
  const detail::DialogTemplate dialog = BuildTemplate(layout, state.caption);
  // Only a button ends a box: one destroyed without one shows again, to its owner of then.
  for (;;) {
    if (const LONG code = RunBox(dialog, state); code != 0) return code;
  }
}

}  // namespace rt
