#pragma once
// What a bound window is inside the runtime.
#include <windows.h>

#include <memory>
#include <vector>

namespace rt::detail {
struct RuntimeThread;
}

namespace rt {

class Window {
 public:
  // The stored definition, copied DWORD-aligned and adjusted to open as a top-level
  // window of its own on the taskbar.
  std::vector<DWORD> definition;

  // While open: its handle and the thread it belongs to.
  HWND hwnd = nullptr;
  std::shared_ptr<detail::RuntimeThread> owner;
};

}  // namespace rt

namespace rt::detail {

// Destroys every runtime window the calling thread still has open.
void CloseThreadWindows();
// Drops the calling thread's pending events and any loop in progress.
void ResetThreadLoop();

// The procedure of every runtime window (the dialog's DLGPROC).
INT_PTR CALLBACK WindowDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Forgets a window that was closed or destroyed: its own events go with it, so a later loop
// of the thread never sees them; posted events stay.
void ForgetWindow(Window* window);
// Drops the property target when it is window, which is being released.
void ForgetTarget(const Window* window);

}  // namespace rt::detail
