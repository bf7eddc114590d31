#pragma once
// Runs the calling thread's runtime event loop for tests and benchmarks: until an event
// arrives or a time-out passes. A timer of the thread posts a marker event at the deadline,
// which ends the wait.
#include <chrono>
#include <vector>

#include "rt/types.h"

namespace test {

// The events read within `span`, in order.
std::vector<rt::LONG> RunLoopFor(std::chrono::milliseconds span);

// Reads events until `event` arrives (true) or `timeout` passes (false).
bool WaitForEvent(rt::LONG event, std::chrono::milliseconds timeout);

// Reads and drops every event queued so far: a driver that posts faster than anything reads
// keeps its queue from reaching its bound between rounds.
void DrainEvents();

}  // namespace test
