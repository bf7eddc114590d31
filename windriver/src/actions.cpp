/*
 * Acts on another program's windows through messages. Clicks and close requests are posted, so the
 * caller goes on without waiting for their effect, while the session-end messages and the liveness
 * probe are sent with a time-out because their outcome is the answer. Buttons are looked up by
 * reading the window anew at each press.
 */
#include "windriver/actions.h"

#include <string>

#include "windriver/error.h"
#include "windriver/window_view.h"

namespace windriver {

namespace {

// An empty result means no reply came, by time-out or failure; a reply of 0 comes back as a value,
// so callers can tell the two apart.
std::optional<LRESULT> SendWithTimeout(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       Timeout timeout) {
  DWORD_PTR result = 0;
  if (SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL,
                          static_cast<UINT>(timeout.count()), &result) == 0) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(result);
}

}  // namespace

void PressButton(HWND window, const std::string& label) {
  const WindowView view = ReadWindow(window);
  const std::string wanted = WithoutMnemonics(label);
  for (const ButtonView& button : view.buttons) {
    if (button.label == wanted) {
      // Posted, since a click may open a modal box and a plain send would not return until that
      // box closed.
      if (!PostMessageA(button.hwnd, BM_CLICK, 0, 0)) FailCall("PostMessageA(BM_CLICK)");
      return;
    }
  }
  throw Error("no button " + Quoted(wanted) + " to press in the window with " + view.Describe());
}

void PostClose(HWND window) {
  if (!PostMessageA(window, WM_CLOSE, 0, 0)) FailCall("PostMessageA(WM_CLOSE)");
}

bool Answers(HWND window, Timeout timeout) {
  DWORD_PTR result = 0;
  // WM_NULL asks nothing of the window, so a return shows only that its thread handles messages.
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                             static_cast<UINT>(timeout.count()), &result) != 0;
}

std::optional<LRESULT> SendQueryEndSession(HWND window, LPARAM reason, Timeout timeout) {
  return SendWithTimeout(window, WM_QUERYENDSESSION, 0, reason, timeout);
}

bool SendEndSession(HWND window, bool ending, LPARAM reason, Timeout timeout) {
  return SendWithTimeout(window, WM_ENDSESSION, ending ? TRUE : FALSE, reason, timeout).has_value();
}

}  // namespace windriver
