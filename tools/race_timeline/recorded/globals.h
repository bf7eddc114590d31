#pragma once
// racetest's globals with every access recorded, for the race timeline only. racetest's own
// workers.cpp is compiled again beside this header, unchanged: each load and store it makes,
// and each entry into and exit from CritSection, is made as usual and also appended to the
// log (recording.h), in the order in which the accesses happened.
#include <windows.h>

#include <atomic>

#include "recording.h"
#include "rt/types.h"

namespace racetest {

// The interface of std::atomic that the workers use. Each access and its step are made under
// the log's lock, so the log's order is the order of the accesses; the lock serialises them,
// which makes the steps interleave more finely than in the program, never otherwise.
template <typename T, race_timeline::Global G>
class Recorded {
 public:
  T load(std::memory_order /*order*/) const {
    const race_timeline::LogLock lock;
    const T value = value_.load(std::memory_order_relaxed);
    race_timeline::Append(G, race_timeline::Access::Read, value);
    return value;
  }
  void store(T value, std::memory_order /*order*/) {
    const race_timeline::LogLock lock;
    value_.store(value, std::memory_order_relaxed);
    race_timeline::Append(G, race_timeline::Access::Write, value);
  }
  // Not used by the workers as they stand: an exercise in docs/how-it-works.md makes DoneFlag's
  // test and set one indivisible step with it. Recorded as the read it makes and, when it
  // exchanged, the write, with nothing of the other worker's between them.
  bool compare_exchange_strong(T& expected, T desired, std::memory_order /*order*/) {
    const race_timeline::LogLock lock;
    const bool exchanged =
        value_.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
    race_timeline::Append(G, race_timeline::Access::Read, expected);
    if (exchanged) race_timeline::Append(G, race_timeline::Access::Write, desired);
    return exchanged;
  }
  // Before the workers exist, as the program's start leaves them: not recorded.
  void Set(T value) { value_.store(value); }

 private:
  std::atomic<T> value_{0};
};

// The critical section, with the three moments of taking it recorded: asking for it, holding
// it, letting it go.
struct RecordedLock {
  CRITICAL_SECTION section;
};

// workers.cpp calls EnterCriticalSection(&CritSection) from inside namespace racetest: these,
// found there first, take the real lock and record it.
void EnterCriticalSection(RecordedLock* lock);
void LeaveCriticalSection(RecordedLock* lock);

extern RecordedLock CritSection;
extern Recorded<rt::BYTE, race_timeline::Global::ProtectFlag> ProtectFlag;
extern Recorded<rt::LONG, race_timeline::Global::ValueA> ValueA;
extern Recorded<rt::LONG, race_timeline::Global::ValueB> ValueB;
extern Recorded<rt::LONG, race_timeline::Global::ValueSum> ValueSum;
extern Recorded<rt::LONG, race_timeline::Global::DoneFlag> DoneFlag;

}  // namespace racetest
