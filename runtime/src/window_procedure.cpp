// The procedure of every runtime window: it turns the dialog's messages into the window's
// events. The class procedure is the system dialog procedure, which calls WindowDialogProc: so
// a procedure installed through PROP::WndProc sees every message first, and hands it on with
// CallWindowProcA to what it read before.
#include <windows.h>

#include <cstddef>

#include "rt/events.h"
#include "runtime_thread.h"
#include "window_impl.h"

namespace rt::detail {

namespace {

// A window's own events fold, so a flood of its messages (WM_CLOSE or WM_COMMAND posted by
// another program, say) cannot grow the queue: a second CloseWindow or CloseDown waiting
// says nothing the first does not, and presses of one button beyond a person's quick
// presses add nothing the loop has not yet to read. So they are never refused for room.
constexpr std::size_t kWaitingPresses = 10;

void Deliver(Window* window, LONG event, LONG control) {
  if (window == nullptr || !window->owner) return;
  const std::size_t enough = event == EVENT::Accepted ? kWaitingPresses : 1;
  window->owner->queue.PushOwnUnlessWaiting({event, control, window}, enough);
}

bool IsPushButton(HWND control) {
  char name[16];
  if (control == nullptr || GetClassNameA(control, name, sizeof name) == 0) return false;
  if (lstrcmpiA(name, "Button") != 0) return false;
  const auto type = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE)) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

INT_PTR CALLBACK WindowDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    return TRUE;
  }
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  switch (message) {
    case WM_COMMAND: {
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      const int id = LOWORD(wparam);
      // Enter and Escape arrive without a control handle: they count only when the
      // window has a push button with that id.
      HWND control = lparam != 0 ? reinterpret_cast<HWND>(lparam) : GetDlgItem(hwnd, id);
      if (IsPushButton(control)) Deliver(window, EVENT::Accepted, id);
      return TRUE;
    }
    case WM_CLOSE:
      // The program decides: it closes the window after its loop.
      Deliver(window, EVENT::CloseWindow, 0);
      return TRUE;
    case WM_QUERYENDSESSION:
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != 0) {
        Deliver(window, EVENT::CloseDown, 0);
        Deliver(window, EVENT::CloseWindow, 0);
      }
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_DESTROY:
      ForgetWindow(window);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace rt::detail
