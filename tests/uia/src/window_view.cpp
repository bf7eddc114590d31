/*
 * Takes a snapshot of a window and its direct children and turns it into plain values that can be
 * compared or printed. ReadWindow first copies each child's handle, class, text, style, id and
 * visibility, then sorts those copies into texts, buttons and the icon flag. The methods of
 * WindowView work from these stored values alone, so they show the window as it was when read.
 * Texts and the icon are fetched by messages with a time limit, so a hung window gives empty
 * results and does not block the caller for good.
 */
#include "uia/window_view.h"

#include <string>
#include <vector>

namespace uia {

namespace {

constexpr UINT kSendTimeoutMs = 5000;

LRESULT SendWithTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  // A send that fails or times out gives 0, the same as a real answer of 0; the callers take both
  // as no text or no icon.
  if (SendMessageTimeoutA(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                          &result) == 0) {
    return 0;
  }
  return static_cast<LRESULT>(result);
}

bool IsPushButton(const ControlView& control) {
  if (control.class_name != "Button") return false;
  // Check boxes, radio buttons and group boxes share the class "Button", and BS_PUSHBUTTON is 0,
  // so the type must be masked out and compared, not tested as a bit.
  const LONG type = control.style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

std::string ClassNameOf(HWND hwnd) {
  char name[256] = {};
  const int length = GetClassNameA(hwnd, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string TextOf(HWND hwnd) {
  const auto length = SendWithTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // One more for the terminating null, which WM_GETTEXT counts in the size: a text of 5 characters
  // needs 6.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const auto copied = SendWithTimeout(hwnd, WM_GETTEXT, static_cast<WPARAM>(buffer.size()),
                                      reinterpret_cast<LPARAM>(buffer.data()));
  // The count actually copied decides, since the text may have changed between the two messages.
  return std::string(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

// "&Yes" becomes "Yes" and "A && B" becomes "A & B"; a lone '&' at the very end has nothing to
// mark and is kept.
std::string WithoutMnemonics(const std::string& label) {
  std::string plain;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) ++i;  // "&&" stands for one '&'
    plain.push_back(label[i]);
  }
  return plain;
}

WindowView ReadWindow(HWND hwnd) {
  WindowView view;
  view.hwnd = hwnd;
  view.class_name = ClassNameOf(hwnd);
  view.caption = TextOf(hwnd);
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    ControlView control;
    control.hwnd = child;
    control.class_name = ClassNameOf(child);
    control.text = TextOf(child);
    control.style = GetWindowLongA(child, GWL_STYLE);
    control.id = GetDlgCtrlID(child);
    control.visible = IsWindowVisible(child) != FALSE;
    view.controls.push_back(control);
  }
  for (const ControlView& control : view.controls) {
    if (control.class_name == "Static") {
      if ((control.style & SS_TYPEMASK) == SS_ICON) {
        view.has_icon = view.has_icon || SendWithTimeout(control.hwnd, STM_GETICON, 0, 0) != 0;
      } else {
        view.texts.push_back(control.text);
      }
    } else if (IsPushButton(control)) {
      // Hidden buttons are listed too: visibility is recorded in controls but filters nothing
      // here.
      view.buttons.push_back({control.hwnd, WithoutMnemonics(control.text), control.id,
                              (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON});
    }
  }
  return view;
}

std::string WindowView::Text() const {
  std::string joined;
  for (const std::string& text : texts) {
    // Empty texts at the start add no line break, but later ones do: "a", "", "b" gives "a\n\nb".
    if (!joined.empty()) joined += '\n';
    joined += text;
  }
  return joined;
}

std::vector<std::string> WindowView::ButtonLabels() const {
  std::vector<std::string> labels;
  for (const ButtonView& button : buttons) labels.push_back(button.label);
  return labels;
}

std::string WindowView::DefaultButton() const {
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
        quoted += "\\\\";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace uia
