// Window properties, read and set on the target window that SetTarget selects.
#include <windows.h>

#include "failure.h"
#include "rt/threads.h"
#include "rt/window.h"
#include "runtime_thread.h"
#include "window_impl.h"

namespace rt {

namespace {

using detail::FailCall;

struct Target {
  Window* window = nullptr;
  LONG thread = 0;
};

// Each thread has its own target, so SetTarget on one thread leaves the properties another thread
// reads or sets alone.
thread_local Target target;

// A chosen window wins even while it is closed: its null handle is returned, with no fallback to a
// thread's last opened window.
HWND TargetWindow() {
  if (target.window != nullptr) return target.window->hwnd;
  // A number outside 1 to kMaxThreads stands for the calling thread: after SetTarget(nullptr, 0)
  // the caller's newest open window is used, after SetTarget(nullptr, 3) that of thread 3.
  const LONG number =
      target.thread >= 1 && target.thread <= kMaxThreads ? target.thread : ThreadNumber();
  return detail::LastOpenedWindow(number);
}

// Control 0 means the window itself. Null comes back when no window is open or it has no such
// control; GetProperty then gives 0 and SetProperty does nothing.
HWND TargetControl(LONG control) {
  HWND hwnd = TargetWindow();
  if (hwnd == nullptr || control == 0) return hwnd;
  return GetDlgItem(hwnd, control);
}

}  // namespace

void SetTarget(Window* window, LONG thread) { target = {window, thread}; }

HandleValue GetProperty(LONG property, LONG control) {
  HWND hwnd = TargetControl(control);
  if (hwnd == nullptr) return 0;
  switch (property) {
    case PROP::Handle:
      return reinterpret_cast<HandleValue>(hwnd);
    case PROP::WndProc:
      return static_cast<HandleValue>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    default:
      return 0;
  }
}

void SetProperty(LONG property, LONG control, HandleValue value) {
  HWND hwnd = TargetControl(control);
  if (hwnd == nullptr || property != PROP::WndProc || value == 0) return;
  // The call returns the previous value, so 0 alone does not prove failure. Clearing the last
  // error first keeps an older error from being taken for this call's.
  SetLastError(ERROR_SUCCESS);
  if (SetWindowLongPtrA(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(value)) == 0 &&
      GetLastError() != ERROR_SUCCESS) {
    FailCall("SetWindowLongPtrA (GWLP_WNDPROC)");
  }
}

}  // namespace rt

namespace rt::detail {

void ForgetTarget(const Window* window) {
  if (target.window == window) target = {};
}

}  // namespace rt::detail
