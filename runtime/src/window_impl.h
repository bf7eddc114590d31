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

}  // namespace rt::detail
