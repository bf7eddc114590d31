// Windows from stored dialog definitions: binding, opening and closing them.
//
// A window is a modeless dialog (its procedure is in window_procedure.cpp), its event loop is
// in event_loop.cpp and its properties in properties.cpp.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "failure.h"
#include "rt/events.h"
#include "rt/window.h"
#include "runtime_thread.h"
#include "window_definition.h"
#include "window_impl.h"

namespace rt {

namespace {

using detail::FailCall;
using detail::RuntimeThread;

void CentreOnWorkArea(HWND hwnd) {
  RECT work{}, rect{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) FailCall("SystemParametersInfoA");
  if (!GetWindowRect(hwnd, &rect)) FailCall("GetWindowRect");
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int x = std::max<int>(work.left, work.left + (work.right - work.left - width) / 2);
  const int y = std::max<int>(work.top, work.top + (work.bottom - work.top - height) / 2);
  if (!SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    FailCall("SetWindowPos");
}

}  // namespace

void BindWindow(Window** window, const char* definition_name, const char* /*structure_name*/,
                LONG /*flags*/) {
  if (window == nullptr) detail::FailWith("BindWindow: no place to store the window.");
  auto bound = std::make_unique<Window>();
  bound->definition = detail::LoadDefinition(definition_name);
  detail::AdjustDefinition(bound->definition);
  *window = bound.release();
}

void ReleaseWindow(Window** window) {
  if (window == nullptr || *window == nullptr) return;
  Close(*window);
  detail::ForgetTarget(*window);
  delete *window;
  *window = nullptr;
}

void Open(Window* window) {
  if (window == nullptr || window->hwnd != nullptr) return;
  RuntimeThread& thread = detail::RequireCurrentThread();
  HWND hwnd = CreateDialogIndirectParamA(
      GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(window->definition.data()),
      nullptr, detail::WindowDialogProc, reinterpret_cast<LPARAM>(window));
  if (hwnd == nullptr) FailCall("CreateDialogIndirectParamA");
  auto owner = detail::FindThread(thread.number);
  {
    std::lock_guard lock(detail::RegistryLock());
    window->hwnd = hwnd;
    window->owner = std::move(owner);
    thread.open_windows.push_back(window);
  }
  CentreOnWorkArea(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  // The window's first event, ahead of whatever was posted to the thread before it opened.
  thread.queue.PushOwnFirst({EVENT::OpenWindow, 0, window}, 1);
}

void Close(Window* window) {
  if (window == nullptr || window->hwnd == nullptr) return;
  if (IsWindow(window->hwnd) && !DestroyWindow(window->hwnd)) FailCall("DestroyWindow");
  detail::ForgetWindow(window);  // also when a replaced procedure kept WM_DESTROY from us
}

}  // namespace rt

namespace rt::detail {

void ForgetWindow(Window* window) {
  if (window == nullptr || window->hwnd == nullptr) return;
  // Dropped past the lock: it may be the thread's last reference, whose end closes a handle.
  std::shared_ptr<RuntimeThread> owner;
  std::lock_guard lock(detail::RegistryLock());
  if (window->owner) {
    std::erase(window->owner->open_windows, window);
    window->owner->queue.RemoveFrom(window);
  }
  window->hwnd = nullptr;
  owner = std::move(window->owner);
}

void CloseThreadWindows() {
  RuntimeThread* thread = CurrentThread();
  if (thread == nullptr) return;
  std::vector<Window*> open;
  {
    std::lock_guard lock(RegistryLock());
    open = thread->open_windows;
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it) Close(*it);
}

}  // namespace rt::detail
