#pragma once
// The log of a recorded race: every access of racetest's two workers to the shared globals, one
// step each, in the order in which they happened; the checks that say it is a faithful record
// of the workers' cycles; and the excerpt the race timeline draws.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "rt/types.h"

namespace race_timeline {

enum class Global : unsigned char { ProtectFlag, ValueA, ValueB, ValueSum, DoneFlag, CritSection };
enum class Access : unsigned char { Read, Write, Ask, Enter, Leave };

struct Step {
  DWORD thread;  // the system's thread id
  Global global;
  Access access;
  rt::LONG value;  // the value read or written; 0 for the lock's steps
};

// Held around each recorded access and its step.
class LogLock {
 public:
  LogLock();
  ~LogLock();
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
};

// Appends a step of the calling thread; call it holding the LogLock. A full log takes no more
// steps and says so in Race::overflowed: the accesses themselves go on as before.
void Append(Global global, Access access, rt::LONG value);

struct Race {
  bool protect = false;
  DWORD thread10 = 0;  // the workers' thread ids
  DWORD thread20 = 0;
  bool overflowed = false;
  std::vector<Step> steps;
};

// Runs racetest's workers as RunRaceTest starts them (Thread10, then Thread20, stack 256,
// creation flags 1), from globals as a fresh process has them, recording every access.
// Unprotected, until both have ended by themselves; protected, for about run_ms, and then
// stopped from outside by a write of 99 to DoneFlag (a step of this thread's). Throws
// std::runtime_error when a worker cannot be created or does not end.
Race RecordRace(bool protect, DWORD run_ms, std::size_t capacity);

// What makes the log untrue to the workers, none when it is true: a read that does not return
// the value last written, a lock held by two, a worker's steps out of the order of its cycle or
// with values of another's, an unprotected race without a wrong sum or a protected one with.
std::vector<std::string> Check(const Race& race);

// The steps the timeline draws, [begin, end) of race.steps. Unprotected: from the start of the
// cycle in which the first wrong sum was read (or of the other worker's cycle then running, if
// that began a few steps earlier) to the last step. Protected: from the start of a short cycle of
// one worker during which the other asked for the lock and then was the next to enter it, to the
// end of the other's cycle. Empty when the log has no such place.
struct Excerpt {
  std::size_t begin = 0;
  std::size_t end = 0;
};
Excerpt Pick(const Race& race);

// The excerpt as text, one step a line, headed by the globals' values before its first step.
std::string Format(const Race& race, const Excerpt& excerpt);

}  // namespace race_timeline
