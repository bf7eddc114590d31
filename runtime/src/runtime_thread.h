#pragma once
// The runtime's threads: numbers 1 to 64, each with its own event queue and the windows it
// has open. The table is shared between threads and guarded by one lock.
#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "event_queue.h"
#include "failure.h"
#include "rt/types.h"

namespace rt {
class Window;
}

namespace rt::detail {

struct RuntimeThread {
  RuntimeThread(LONG thread_number, DWORD os_thread_id);

  const LONG number;
  const DWORD os_id;
  UniqueHandle wake;  // auto-reset; set when a push finds the queue empty
  EventQueue queue;
  std::vector<Window*> open_windows;  // oldest first; guarded by RegistryLock()
};

std::mutex& RegistryLock();

// The calling thread's entry, made on first use; null when all 64 numbers are taken.
RuntimeThread* CurrentThread();
// As CurrentThread, but ends the process clearly when there is no free number.
RuntimeThread& RequireCurrentThread();
// The thread with that number, or null.
std::shared_ptr<RuntimeThread> FindThread(LONG number);
// The window thread number opened last and still open, or null. Takes the lock.
HWND LastOpenedWindow(LONG number);

}  // namespace rt::detail
