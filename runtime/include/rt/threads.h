#pragma once
// Runtime thread numbers and posting events between threads.
#include "rt/types.h"

namespace rt {

inline constexpr LONG kMaxThreads = 64;

// The calling thread's runtime number, 1 to 64; the program's first thread is 1. A thread
// gets its number the first time it asks for one (or opens a window). 0 when all 64 are
// taken.
LONG ThreadNumber();

// How many unread events a thread's queue holds at most, as the system's own queue of
// posted messages does.
inline constexpr LONG kMaxWaitingEvents = 10000;

// Queues event for the event loop of thread (0: the caller's). control names the control
// the event is for (0: none); last is reserved and passed as 0. The event becomes that
// thread's current event later, in posting order; it is never lost while the thread lives,
// also when posted while a box is open. Returns true with the error code 0 when queued.
// Returns false, and queues nothing, when thread is not a runtime thread (error code
// kNoSuchThread) or already has kMaxWaitingEvents unread events (kQueueFull).
bool Post(LONG event, LONG control = 0, LONG thread = 0, LONG last = 0);

// As Post, for a report that may come faster than it is read: when `enough` events with
// this event code and control, posted this way for the same window (any value that names
// what the report is about), already wait unread in thread's queue, the new one folds into
// them and nothing is added, as the system does with its paint and timer messages (enough
// below 1 counts as 1). Returns
// true with the error code 0 when queued or folded; false as Post.
bool PostUnlessWaiting(LONG event, LONG control, LONG thread, HandleValue window, LONG enough);

}  // namespace rt
