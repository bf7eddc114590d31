/*
 * Takes a snapshot of a window and its direct children through messages and Win32 queries, and
 * renders it as text. ReadWindow first fills the list of controls, then sorts them into texts, an
 * icon flag and buttons. The WindowView methods work on that stored copy and send nothing to the
 * window. Text, icon and default-button reads go through SendWithTimeout, where a failed send
 * counts as zero, so a window that does not answer gives empty fields, not an error.
 */
#include "windriver/window_view.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace windriver {

namespace {

// The limit holds for one message, not for a whole window: ReadWindow sends several to each
// control, so the waits can add up.
constexpr UINT kSendTimeoutMs = 5000;

// A send with a time-out, through the wide entry when wide: the wide WM_GETTEXT gives the text
// as the window holds it, the narrow one in the ANSI code page.
LRESULT SendWithTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool wide = false) {
  // The message's own answer arrives in result, while the return value only says whether the send
  // succeeded. A failure and an answer of 0 both come out as 0.
  DWORD_PTR result = 0;
  const LRESULT sent = wide ? SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG,
                                                  kSendTimeoutMs, &result)
                            : SendMessageTimeoutA(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG,
                                                  kSendTimeoutMs, &result);
  return sent != 0 ? static_cast<LRESULT>(result) : 0;
}

template <typename Char>
std::basic_string<Char> ReadText(HWND hwnd) {
  constexpr bool kWide = std::is_same_v<Char, wchar_t>;
  const auto length = SendWithTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0, kWide);
  if (length <= 0) return {};
  // WM_GETTEXTLENGTH leaves out the terminating null and WM_GETTEXT's size includes it: a length
  // of 5 needs a buffer of 6. The text may change between the two sends, so the second answer sets
  // the string's length.
  std::vector<Char> buffer(static_cast<std::size_t>(length) + 1);
  const auto copied = SendWithTimeout(hwnd, WM_GETTEXT, static_cast<WPARAM>(buffer.size()),
                                      reinterpret_cast<LPARAM>(buffer.data()), kWide);
  return std::basic_string<Char>(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

RECT ScreenRect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

bool IsTextStatic(const ControlView& control) {
  // The type is a number in the masked bits, not a set of flags: SS_ICON is 3, which is also
  // SS_CENTER | SS_RIGHT, so it must be compared whole.
  return control.class_name == "Static" && (control.style & SS_TYPEMASK) != SS_ICON;
}

bool IsPushButton(const ControlView& control) {
  if (control.class_name != "Button") return false;
  // Check boxes, radio buttons and group boxes are of class Button too; only the type tells them
  // apart. BS_PUSHBUTTON is 0, so no bit test could find it.
  const LONG type = control.style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

std::string ClassNameOf(HWND hwnd) {
  char name[256] = {};
  const int length = GetClassNameA(hwnd, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string TextOf(HWND hwnd) { return ReadText<char>(hwnd); }

std::wstring WideTextOf(HWND hwnd) { return ReadText<wchar_t>(hwnd); }

std::string WithoutMnemonics(const std::string& label) {
  std::string plain;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // "&No" becomes "No" and "A && B" becomes "A & B"; a lone '&' at the very end stays.
    if (label[i] == '&' && i + 1 < label.size()) ++i;  // "&&" stands for one '&'
    plain.push_back(label[i]);
  }
  return plain;
}

WindowView ReadWindow(HWND hwnd) {
  WindowView view;
  view.hwnd = hwnd;
  view.owner = GetWindow(hwnd, GW_OWNER);
  view.class_name = ClassNameOf(hwnd);
  view.caption = TextOf(hwnd);
  view.wide_caption = WideTextOf(hwnd);
  view.rect = ScreenRect(hwnd);
  GetClientRect(hwnd, &view.client);
  // GetClientRect answers relative to the client area itself; mapping both corners to the screen
  // puts client in the same coordinates as rect.
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&view.client), 2);
  // DM_GETDEFID is a dialog's message; to another class the number may mean something else.
  if (view.class_name == "#32770") {
    // The high word of the answer is a flag, so only the low word is the id.
    view.default_id = LOWORD(SendWithTimeout(hwnd, DM_GETDEFID, 0, 0));
  }
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    ControlView control;
    control.hwnd = child;
    control.class_name = ClassNameOf(child);
    control.text = TextOf(child);
    control.wide_text = WideTextOf(child);
    control.rect = ScreenRect(child);
    control.style = GetWindowLongA(child, GWL_STYLE);
    control.id = GetDlgCtrlID(child);
    control.visible = IsWindowVisible(child) != FALSE;
    view.controls.push_back(control);
  }
  for (const ControlView& control : view.controls) {
    if (IsTextStatic(control)) {
      view.texts.push_back(control.text);
    } else if (control.class_name == "Static") {
      // An icon control counts only when it holds an icon; once one is found, the || skips further
      // sends.
      view.has_icon = view.has_icon || SendWithTimeout(control.hwnd, STM_GETICON, 0, 0) != 0;
    } else if (IsPushButton(control)) {
      view.buttons.push_back({control.hwnd, control.text, WithoutMnemonics(control.text),
                              control.id, (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON,
                              control.rect});
    }
  }
  // Children come in Z order, so the buttons are put in order from left to right; those with the
  // same left edge keep their Z order.
  std::stable_sort(
      view.buttons.begin(), view.buttons.end(),
      [](const ButtonView& a, const ButtonView& b) { return a.rect.left < b.rect.left; });
  return view;
}

std::string WindowView::Text() const {
  std::string joined;
  for (const std::string& text : texts) {
    // Empty leading texts add no line break, later ones do: "", "a", "", "b" gives "a\n\nb".
    if (!joined.empty()) joined += '\n';
    joined += text;
  }
  return joined;
}

std::vector<ControlView> WindowView::TextControls() const {
  std::vector<ControlView> statics;
  for (const ControlView& control : controls) {
    if (IsTextStatic(control)) statics.push_back(control);
  }
  return statics;
}

std::vector<std::string> WindowView::ButtonLabels() const {
  std::vector<std::string> labels;
  labels.reserve(buttons.size());
  for (const ButtonView& button : buttons) labels.push_back(button.label);
  return labels;
}

std::string WindowView::DefaultButton() const {
  // With several default buttons the leftmost wins, as buttons is already sorted; with none the
  // result is empty.
  for (const ButtonView& button : buttons) {
    if (button.is_default) return button.label;
  }
  return {};
}

std::string WindowView::Describe() const {
  std::string text = "caption " + Quoted(caption) + ", class " + Quoted(class_name) + "\n";
  text += "  text " + Quoted(Text()) + (has_icon ? ", with icon" : ", no icon") + "\n";
  text += "  buttons";
  if (buttons.empty()) text += " none";
  for (const ButtonView& button : buttons) {
    text += " [" + button.label + (button.is_default ? "*" : "") + "]";
  }
  return text;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        // Escaping the backslash itself keeps a real line break distinct from a backslash followed
        // by an n.
        quoted += "\\\\";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace windriver
