#pragma once
// The runtime's threads: numbers 1 to 64, each with its own event queue and the windows it
// has open. The table is shared between threads and guarded by one lock.
#include <windows.h>

#include <memory>
#include <vector>

#include "event_queue.h"
#include "failure.h"
#include "lock.h"
#include "rt/types.h"

namespace rt {
class Window;
}

namespace rt::detail {

struct RuntimeThread {
  // wake_event: an auto-reset event, made before the registry lock is taken.
  RuntimeThread(LONG thread_number, DWORD os_thread_id, UniqueHandle wake_event);

  const LONG number;
  const DWORD os_id;
  UniqueHandle wake;  // auto-reset; set when a push finds the queue empty
  EventQueue queue;
  std::vector<Window*> open_windows;  // oldest first; guarded by RegistryLock()
};

// Never destroyed, so threads that still run while exit() destroys the statics may take it.
// Report no failure while holding it: the failure box takes it too.
Lock& RegistryLock();

// The process has begun to end: exit() has begun, or the runtime ends it on a failure. From
// then on a thread that ends leaves its entry alone, since the table ends with the process
// and a thread the system has ended may have held the lock, or been half-way through it.
void ProcessEnding();

// The calling thread's entry, made on first use; null when all 64 numbers are taken.
RuntimeThread* CurrentThread();
// As CurrentThread, but ends the process clearly when there is no free number.
RuntimeThread& RequireCurrentThread();
// The thread with that number, or null.
std::shared_ptr<RuntimeThread> FindThread(LONG number);
// The window thread number opened last and still open, or null. Takes the lock.
HWND LastOpenedWindow(LONG number);

}  // namespace rt::detail
