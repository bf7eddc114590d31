// The message box: a modal dialog of a Static text, an optional Static icon and push
// buttons, laid out at WM_INITDIALOG in the system's message font.
#include <windows.h>

#include <algorithm>
#include <string>

#include "box_layout.h"
#include "dialog_template.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "runtime_thread.h"
#include "win32.h"

namespace rt {

namespace {

using detail::FailCall;

static_assert(box::kIdOk == IDOK && box::kIdCancel == IDCANCEL && box::kIdAbort == IDABORT &&
              box::kIdRetry == IDRETRY && box::kIdIgnore == IDIGNORE && box::kIdYes == IDYES &&
              box::kIdNo == IDNO && box::kIdHelp == IDHELP);

constexpr DWORD kBoxStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND | DS_3DLOOK;
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
// The narrowest client area a box gets, in pixels at 96 dpi: a one-word box still reads
// as a message box.
constexpr int kMinClientWidthAt96 = 200;

struct BoxState {
  const box::BoxLayout* layout;
  HWND owner;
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
    ReleaseDC(hwnd_, dc_);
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
  ~UniqueFont() { DeleteObject(font_); }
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

// The caption's width in the title bar's font.
int CaptionTextWidth(HWND hwnd, const std::string& caption) {
  if (caption.empty()) return 0;
  const UniqueFont font(NonClientMetrics().lfCaptionFont);
  WindowDc dc(hwnd, font.get());
  SIZE size{};
  if (!GetTextExtentPoint32A(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &size))
    FailCall("GetTextExtentPoint32A");
  return size.cx;
}

detail::DialogTemplate BuildTemplate(const box::BoxLayout& layout) {
  const NONCLIENTMETRICSA metrics = NonClientMetrics();
  const LOGFONTA& font = metrics.lfMessageFont;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) FailCall("GetDC");
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  const int points = std::max(1, MulDiv(height, 72, dpi > 0 ? dpi : 96));

  detail::DialogTemplate dialog(kBoxStyle, 0, layout.caption, static_cast<WORD>(points),
                                static_cast<WORD>(font.lfWeight), font.lfItalic, font.lfCharSet,
                                font.lfFaceName);
  if (layout.icon_id != 0) {
    dialog.AddControl(detail::DialogTemplate::kStatic, SS_ICON, box::kIdIcon, "");
  }
  dialog.AddControl(detail::DialogTemplate::kStatic, SS_LEFT | SS_NOPREFIX, box::kIdText,
                    layout.text);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == layout.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (i == 0) style |= WS_GROUP;
    dialog.AddControl(detail::DialogTemplate::kButton, style, layout.buttons[i].id,
                      layout.buttons[i].label);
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
  HMONITOR monitor = owner != nullptr ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                      : MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
  if (!GetMonitorInfoA(monitor, &info)) FailCall("GetMonitorInfoA");
  return info.rcWork;
}

void MoveControl(HWND dialog, int id, int x, int y, int width, int height) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) FailCall("GetDlgItem");
  if (!MoveWindow(control, x, y, width, height, FALSE)) FailCall("MoveWindow");
}

// Sizes the text to at most two thirds of the work area's width (wrapping) and what is
// left of its height, lays out icon, text and the button row, and centres the box on its
// owner or on the screen, kept inside the work area.
void Layout(HWND hwnd, const BoxState& state) {
  const box::BoxLayout& layout = *state.layout;
  const RECT units = DialogUnits(hwnd, 7, 7, 50, 14);
  const int margin = units.left, button_width_min = units.right, button_height = units.bottom;
  const int gap = DialogUnits(hwnd, 4, 4, 0, 0).left;
  const RECT work = WorkAreaFor(state.owner);
  const int work_width = work.right - work.left, work_height = work.bottom - work.top;

  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  if (!AdjustWindowRectEx(&frame, style, FALSE, ex_style)) FailCall("AdjustWindowRectEx");
  const int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;

  const int icon_width = layout.icon_id != 0 ? GetSystemMetrics(SM_CXICON) : 0;
  const int icon_height = layout.icon_id != 0 ? GetSystemMetrics(SM_CYICON) : 0;
  const int text_left = margin + (icon_width > 0 ? icon_width + margin : 0);

  // Measured with the very font the text control got from the dialog.
  auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  WindowDc dc(hwnd, font);
  TEXTMETRICA text_metrics{};
  if (!GetTextMetricsA(dc.get(), &text_metrics)) FailCall("GetTextMetricsA");
  RECT text{0, 0, std::max(1, work_width * 2 / 3 - text_left - margin), 0};
  if (DrawTextA(dc.get(), layout.text.c_str(), -1, &text, kTextFormat | DT_CALCRECT) == 0 &&
      !layout.text.empty()) {
    FailCall("DrawTextA");
  }
  const int max_text_height = std::max(1, work_height - frame_height - 3 * margin - button_height);
  // The glyphs as drawn may reach past the advance widths DrawText sums (a substituted
  // font can draw a few pixels wider than it measures), and the control clips its text:
  // one average character of room keeps the last one whole.
  const int text_width = text.right - text.left + text_metrics.tmAveCharWidth;
  const int text_height = std::min<int>(text.bottom - text.top, max_text_height);

  int button_width = button_width_min;
  for (const box::BoxButton& button : layout.buttons) {
    std::string label;
    for (char c : button.label)
      if (c != '&') label.push_back(c);
    SIZE size{};
    if (!GetTextExtentPoint32A(dc.get(), label.c_str(), static_cast<int>(label.size()), &size))
      FailCall("GetTextExtentPoint32A");
    button_width = std::max<int>(button_width, size.cx + 2 * margin);
  }
  const int count = static_cast<int>(layout.buttons.size());
  const int row_width = count * button_width + (count - 1) * gap;

  const int min_width = MulDiv(kMinClientWidthAt96, GetDeviceCaps(dc.get(), LOGPIXELSX), 96);
  // The title bar holds the caption and the close button, with a margin either side.
  const int caption_width =
      CaptionTextWidth(hwnd, layout.caption) + GetSystemMetrics(SM_CXSIZE) + 2 * margin;
  const int client_width =
      std::max({text_left + text_width + margin, 2 * margin + row_width, min_width, caption_width});
  const int body_height = std::max(icon_height, text_height);
  const int client_height = margin + body_height + margin + button_height + margin;

  if (icon_width > 0) MoveControl(hwnd, box::kIdIcon, margin, margin, icon_width, icon_height);
  const int text_top = margin + (body_height - text_height) / 2;
  MoveControl(hwnd, box::kIdText, text_left, text_top, text_width, text_height);
  int x = (client_width - row_width) / 2;
  const int y = margin + body_height + margin;
  for (const box::BoxButton& button : layout.buttons) {
    MoveControl(hwnd, button.id, x, y, button_width, button_height);
    x += button_width + gap;
  }

  const int width = std::min(client_width + frame_width, work_width);
  const int height = std::min(client_height + frame_height, work_height);
  RECT around = work;
  if (state.owner != nullptr && !GetWindowRect(state.owner, &around)) FailCall("GetWindowRect");
  int left = around.left + ((around.right - around.left) - width) / 2;
  int top = around.top + ((around.bottom - around.top) - height) / 2;
  left = std::clamp<int>(left, work.left, work.right - width);
  top = std::clamp<int>(top, work.top, work.bottom - height);
  if (!SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
    FailCall("SetWindowPos");
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
      const auto& state = *reinterpret_cast<const BoxState*>(lparam);
      const box::BoxLayout& layout = *state.layout;
      Layout(hwnd, state);
      if (layout.icon_id != 0) {
        HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(layout.icon_id));
        if (icon == nullptr) FailCall("LoadIconA");
        SendDlgItemMessageA(hwnd, box::kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      }
      if (!layout.has_cancel) {
        // Only a button ends the box: without Cancel the close box does nothing.
        if (HMENU menu = GetSystemMenu(hwnd, FALSE))
          EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      }
      const int default_id = layout.buttons[layout.default_index].id;
      SendMessageA(hwnd, DM_SETDEFID, static_cast<WPARAM>(default_id), 0);
      SetFocus(GetDlgItem(hwnd, default_id));
      return FALSE;  // focus set here
    }
    case WM_COMMAND: {
      const auto* state = reinterpret_cast<const BoxState*>(GetWindowLongPtrA(hwnd, DWLP_USER));
      if (state == nullptr || HIWORD(wparam) != BN_CLICKED) return FALSE;
      // Escape sends IDCANCEL, which names a shown button only when Cancel is there.
      const LONG code = box::CodeForId(*state->layout, LOWORD(wparam));
      if (code != 0 && !EndDialog(hwnd, code)) FailCall("EndDialog");
      return TRUE;
    }
    case WM_CLOSE: {
      const auto* state = reinterpret_cast<const BoxState*>(GetWindowLongPtrA(hwnd, DWLP_USER));
      if (state != nullptr && state->layout->has_cancel && !EndDialog(hwnd, BUTTON::Cancel))
        FailCall("EndDialog");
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

}  // namespace

LONG Message(std::string_view text, std::string_view caption, std::string_view icon, LONG buttons,
             LONG default_button, LONG /*style*/) {
  const box::BoxLayout layout = box::Decode(text, caption, icon, buttons, default_button);
  const detail::DialogTemplate dialog = BuildTemplate(layout);
  BoxState state{&layout, OwnerWindow()};
  const INT_PTR result =
      DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.get(), state.owner, BoxProc,
                              reinterpret_cast<LPARAM>(&state));
  if (result <= 0) FailCall("DialogBoxIndirectParamA");
  return static_cast<LONG>(result);
}

}  // namespace rt
