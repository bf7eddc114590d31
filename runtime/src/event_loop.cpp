// The event loop of a thread's last-opened window: events come from the thread's queue, and
// while it is empty the thread's window messages are dispatched.
#include <windows.h>

#include <mutex>

#include "failure.h"
#include "rt/events.h"
#include "rt/window.h"
#include "runtime_thread.h"
#include "spare_box.h"
#include "window_impl.h"

namespace rt {

namespace {

using detail::FailCall;
using detail::RuntimeThread;

struct LoopState {
  QueuedEvent current;
  bool running = false;
};

thread_local LoopState loop;

bool IsOwnDialogMessage(RuntimeThread& thread, MSG& msg) {
  HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root == nullptr) return false;
  bool ours = false;
  {
    std::lock_guard lock(detail::RegistryLock());
    for (const Window* window : thread.open_windows) ours = ours || window->hwnd == root;
  }
  return ours && IsDialogMessageA(root, &msg);
}

// Dispatches window messages until none is left or an event has been queued.
void PumpMessages(RuntimeThread& thread) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT && !IsOwnDialogMessage(thread, msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (thread.queue.Size() > 0) return;
  }
}

QueuedEvent WaitForEvent(RuntimeThread& thread) {
  for (;;) {
    if (auto event = thread.queue.TryPop()) return *event;
    HANDLE wake = thread.wake.get();
    // Idle with nothing to do: the time to make the spare box that the thread's next box
    // takes, after its first; never before, so that no start pays for one.
    const bool spare_wanted = detail::SpareBoxWanted();
    const DWORD result = MsgWaitForMultipleObjectsEx(1, &wake, spare_wanted ? 0 : INFINITE,
                                                     QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED) FailCall("MsgWaitForMultipleObjectsEx");
    if (result == WAIT_TIMEOUT) detail::MakeSpareBox();
    if (result == WAIT_OBJECT_0 + 1) PumpMessages(thread);
  }
}

}  // namespace

void LoopStart() {
  RuntimeThread& thread = detail::RequireCurrentThread();
  loop.running = true;
  loop.current = WaitForEvent(thread);
}

LONG Event() { return loop.current.event; }
LONG Control() { return loop.current.control; }

LONG EndPass(LONG /*flag*/) {
  if (loop.current.event == EVENT::CloseWindow || !loop.running) {
    loop = {};
    return 1;
  }
  loop.current = WaitForEvent(detail::RequireCurrentThread());
  return 0;
}

}  // namespace rt

namespace rt::detail {

void ResetThreadLoop() {
  if (RuntimeThread* thread = CurrentThread()) thread->queue.Clear();
  loop = {};
}

}  // namespace rt::detail
