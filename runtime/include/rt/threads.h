#pragma once
// Runtime thread numbers and posting events between threads.
#include "rt/types.h"

namespace rt {

inline constexpr LONG kMaxThreads = 64;

// The calling thread's runtime number, 1 to 64; the program's first thread is 1. A thread
// gets its number the first time it asks for one (or opens a window). 0 when all 64 are
// taken.
LONG ThreadNumber();

// Queues event for the event loop of thread (0: the caller's). control names the control
// the event is for (0: none); last is reserved and passed as 0. The event becomes that
// thread's current event later, in posting order; it is never lost while the thread lives,
// also when posted while a box is open. Returns false, and queues nothing, when thread is
// not a runtime thread.
bool Post(LONG event, LONG control = 0, LONG thread = 0, LONG last = 0);

}  // namespace rt
