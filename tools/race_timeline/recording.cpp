/*
 * Runs racetest's two workers on recorded globals, replays the log against the cycle each should
 * follow, and cuts out and prints the part worth drawing. The workers append their steps to one
 * log for the whole process, which RecordRace empties first and hands over at the end, so two
 * recordings must not overlap. Check, Pick and Format read only the finished Race: State replays
 * the values and the lock's holder over all threads, while CycleWalk follows a single worker. Pick
 * and Format report no faults, so Check has to come first.
 */
#include "recording.h"

#include <array>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "globals.h"  // the recorded globals, recorded/globals.h
#include "workers.h"

namespace racetest {

RecordedLock CritSection;
Recorded<rt::BYTE, race_timeline::Global::ProtectFlag> ProtectFlag;
Recorded<rt::LONG, race_timeline::Global::ValueA> ValueA;
Recorded<rt::LONG, race_timeline::Global::ValueB> ValueB;
Recorded<rt::LONG, race_timeline::Global::ValueSum> ValueSum;
Recorded<rt::LONG, race_timeline::Global::DoneFlag> DoneFlag;

void EnterCriticalSection(RecordedLock* lock) {
  {
    // The log's lock is let go before the wait below. A worker that kept it while waiting for
    // CritSection would stop the holder from recording its next access, so the holder could never
    // reach its leave and both would hang.
    const race_timeline::LogLock log;
    race_timeline::Append(race_timeline::Global::CritSection, race_timeline::Access::Ask, 0);
  }
  ::EnterCriticalSection(&lock->section);
  const race_timeline::LogLock log;
  race_timeline::Append(race_timeline::Global::CritSection, race_timeline::Access::Enter, 0);
}

void LeaveCriticalSection(RecordedLock* lock) {
  // Recorded while still held, so the other worker's entry can only come after.
  {
    const race_timeline::LogLock log;
    race_timeline::Append(race_timeline::Global::CritSection, race_timeline::Access::Leave, 0);
  }
  ::LeaveCriticalSection(&lock->section);
}

}  // namespace racetest

namespace race_timeline {

namespace {

struct Log {
  CRITICAL_SECTION lock;
  std::vector<Step> steps;
  std::size_t capacity = 0;
  bool overflowed = false;
  Log() { InitializeCriticalSection(&lock); }
  ~Log() { DeleteCriticalSection(&lock); }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
};

Log& TheLog() {
  static Log log;
  return log;
}

constexpr DWORD kEndTimeoutMs = 30000;
// An excerpt begins at most this many steps before the cycle it is about (protected: before the
// ask it shows).
constexpr std::size_t kMostStepsBeforeTheAsk = 16;

// What a worker writes in its cycle and the sum it takes as right. Thread10 writes 10 and 20 and
// expects 30; if Thread20's 30 lands in ValueB before Thread10 reads it, the sum is 10 + 30 = 40,
// a wrong one.
struct Worker {
  const char* name;
  rt::LONG value_a;
  rt::LONG value_b;
  rt::LONG expected_sum;
  rt::LONG done_code;
};
constexpr Worker kThread10{"Thread10", 10, 20, 30, 10};
constexpr Worker kThread20{"Thread20", 20, 30, 50, 20};

// Indexed by the enum's value, so this table and the next must keep the order of Global and Access
// in recording.h.
constexpr std::array<const char*, 6> kGlobalNames = {"ProtectFlag", "ValueA",   "ValueB",
                                                     "ValueSum",    "DoneFlag", "CritSection"};
constexpr std::array<const char*, 5> kAccessNames = {"read", "write", "ask", "enter", "leave"};

const char* NameOf(Global global) { return kGlobalNames.at(static_cast<std::size_t>(global)); }
const char* NameOf(Access access) { return kAccessNames.at(static_cast<std::size_t>(access)); }

std::string ThreadName(const Race& race, DWORD thread) {
  if (thread == race.thread10) return kThread10.name;
  if (thread == race.thread20) return kThread20.name;
  return "main";
}

rt::LONG Add32(rt::LONG a, rt::LONG b) {
  return static_cast<rt::LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool IsWorker(const Race& race, DWORD thread) {
  return thread == race.thread10 || thread == race.thread20;
}

const Worker& WorkerOf(const Race& race, DWORD thread) {
  return thread == race.thread10 ? kThread10 : kThread20;
}

// The globals' values, and who holds the lock, replayed step by step.
struct State {
  // One slot for each Global before CritSection, which has to stay the last enumerator: Apply
  // handles it apart and never uses it as an index.
  std::array<rt::LONG, 5> values{};
  DWORD holder = 0;  // 0: CritSection is free

  // Applies one step; false when a read disagrees with the last write, or the lock with itself.
  bool Apply(const Step& step) {
    if (step.global == Global::CritSection) {
      if (step.access == Access::Enter) {
        if (holder != 0) return false;
        holder = step.thread;
      } else if (step.access == Access::Leave) {
        if (holder != step.thread) return false;
        holder = 0;
      }
      return true;
    }
    rt::LONG& value = values.at(static_cast<std::size_t>(step.global));
    if (step.access == Access::Read) return value == step.value;
    value = step.value;
    return true;
  }
};

// Matches what RecordRace sets before the workers start. Those settings are not logged, so without
// this the first read of ProtectFlag in a protected race, a 1, would seem to disagree.
State StartState(const Race& race) {
  State state;
  state.values[static_cast<std::size_t>(Global::ProtectFlag)] = race.protect ? 1 : 0;
  return state;
}

// Walks one worker's steps through the cycle of racetest/workers.cpp, in its order.
class CycleWalk {
 public:
  // Keeps references to race and faults, which have to outlive the walk. own_ holds places in the
  // whole log, so that Run sees one worker's steps as a sequence and can still name where each
  // stands.
  CycleWalk(const Race& race, DWORD thread, std::vector<std::string>& faults)
      : race_(race), worker_(WorkerOf(race, thread)), faults_(faults) {
    for (std::size_t i = 0; i < race.steps.size(); ++i) {
      if (race.steps[i].thread == thread) own_.push_back(i);
    }
  }

  // Each cycle's first step (its read of ProtectFlag), in the log; and whether any wrong sum
  // was read.
  std::vector<std::size_t> cycle_starts;
  bool read_wrong_sum = false;

  // Takes one expected step after another and returns at the first mismatch with ended_ still
  // false. A final DoneFlag read of 0 leads into another cycle; a non-zero one is the only way to
  // set ended_.
  void Run() {
    const rt::LONG protect = race_.protect ? 1 : 0;
    while (next_ < own_.size()) {
      cycle_starts.push_back(own_[next_]);
      rt::LONG value = 0;
      if (!Expect(Global::ProtectFlag, Access::Read, &value) || !Is(value, protect)) return;
      if (protect != 0 && (!Expect(Global::CritSection, Access::Ask, &value) ||
                           !Expect(Global::CritSection, Access::Enter, &value))) {
        return;
      }
      rt::LONG read_a = 0, read_b = 0, read_sum = 0;
      if (!Expect(Global::ValueA, Access::Write, &value) || !Is(value, worker_.value_a)) return;
      if (!Expect(Global::ValueB, Access::Write, &value) || !Is(value, worker_.value_b)) return;
      if (!Expect(Global::ValueA, Access::Read, &read_a)) return;
      if (!Expect(Global::ValueB, Access::Read, &read_b)) return;
      // The sum is checked against the values this worker read, not those it wrote, since the
      // other may have written between. With 10 and 30 read, 40 is a true record, although
      // Thread10 wants 30.
      if (!Expect(Global::ValueSum, Access::Write, &value) || !Is(value, Add32(read_a, read_b))) {
        return;
      }
      if (!Expect(Global::ValueSum, Access::Read, &read_sum)) return;
      if (read_sum != worker_.expected_sum) {
        read_wrong_sum = true;
        if (!Expect(Global::DoneFlag, Access::Read, &value)) return;
        // DoneFlag is written only after a read of 0. Both workers may read 0 before either
        // writes, and then both writes are in order.
        if (value == 0 &&
            (!Expect(Global::DoneFlag, Access::Write, &value) || !Is(value, worker_.done_code))) {
          return;
        }
      }
      if (!Expect(Global::ProtectFlag, Access::Read, &value) || !Is(value, protect)) return;
      if (protect != 0 && !Expect(Global::CritSection, Access::Leave, &value)) return;
      if (!Expect(Global::DoneFlag, Access::Read, &value)) return;
      if (value != 0) {
        ended_ = true;
        if (next_ != own_.size()) Fault("goes on after reading a non-zero DoneFlag");
        return;
      }
    }
  }

  bool ended() const { return ended_; }

 private:
  // Takes the worker's next step and hands back its value if global and access match. Running out
  // of steps after an overflow adds no fault here, since Check reports the full log itself.
  bool Expect(Global global, Access access, rt::LONG* value) {
    if (next_ == own_.size()) {
      if (!race_.overflowed) Fault("stops in the middle of a cycle");
      return false;
    }
    const std::size_t at = own_[next_++];
    const Step& step = race_.steps[at];
    if (step.global != global || step.access != access) {
      Fault(std::string("step ") + std::to_string(at) + ": " + NameOf(step.access) + " " +
            NameOf(step.global) + " where its cycle has " + NameOf(access) + " " + NameOf(global));
      return false;
    }
    *value = step.value;
    return true;
  }

  // Tests the value of the step that Expect took last, hence next_ - 1; call it only after an
  // Expect that returned true.
  bool Is(rt::LONG value, rt::LONG expected) {
    if (value == expected) return true;
    Fault("step " + std::to_string(own_[next_ - 1]) + ": value " + std::to_string(value) +
          " where its cycle has " + std::to_string(expected));
    return false;
  }

  void Fault(const std::string& text) {
    faults_.push_back(std::string(worker_.name) + ": " + text);
  }

  const Race& race_;
  const Worker& worker_;
  std::vector<std::string>& faults_;
  std::vector<std::size_t> own_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// The last cycle start at or before index, or none (steps.size()).
std::size_t CycleStartAtOrBefore(const std::vector<std::size_t>& starts, std::size_t index,
                                 std::size_t none) {
  // The starts ascend, so the loop can stop at the first one past index: of 0, 12 and 25, index 20
  // gives 12.
  std::size_t found = none;
  for (const std::size_t start : starts) {
    if (start > index) break;
    found = start;
  }
  return found;
}

}  // namespace

LogLock::LogLock() { ::EnterCriticalSection(&TheLog().lock); }
LogLock::~LogLock() { ::LeaveCriticalSection(&TheLog().lock); }

void Append(Global global, Access access, rt::LONG value) {
  Log& log = TheLog();
  if (log.steps.size() == log.capacity) {
    log.overflowed = true;
    return;
  }
  log.steps.push_back({GetCurrentThreadId(), global, access, value});
}

Race RecordRace(bool protect, DWORD run_ms, std::size_t capacity) {
  using racetest::DoneFlag;
  Log& log = TheLog();
  {
    const LogLock lock;
    log.steps.clear();
    // Reserved up front, so that Append never has to move a growing vector while it holds the lock
    // both workers need.
    log.steps.reserve(capacity);
    log.capacity = capacity;
    log.overflowed = false;
  }
  // Set bypasses the log, so these calls must come before the workers exist; a later one would
  // show up as a read that disagrees.
  racetest::ProtectFlag.Set(protect ? 1 : 0);
  racetest::ValueA.Set(0);
  racetest::ValueB.Set(0);
  racetest::ValueSum.Set(0);
  DoneFlag.Set(0);
  InitializeCriticalSection(&racetest::CritSection.section);

  Race race;
  race.protect = protect;
  HANDLE threads[2] = {CreateThread(nullptr, 256, racetest::Thread10, nullptr, 1, &race.thread10),
                       nullptr};
  if (threads[0] != nullptr) {
    threads[1] = CreateThread(nullptr, 256, racetest::Thread20, nullptr, 1, &race.thread20);
  }
  const bool created = threads[0] != nullptr && threads[1] != nullptr;
  if (protect || !created) {
    if (created) Sleep(run_ms);
    // While the sums are right neither worker sets DoneFlag, so a protected race ends only through
    // this write. It also stops a Thread10 left alone when Thread20 could not be created.
    DoneFlag.store(99, std::memory_order_relaxed);
  }
  const DWORD count = threads[1] != nullptr ? 2 : 1;
  bool ended = threads[0] == nullptr ||
               WaitForMultipleObjects(count, threads, TRUE, kEndTimeoutMs) == WAIT_OBJECT_0;
  if (!ended) {
    // ended stays false even if this makes the workers stop, so the recording is still thrown away
    // below.
    DoneFlag.store(99, std::memory_order_relaxed);
    WaitForMultipleObjects(count, threads, TRUE, kEndTimeoutMs);
  }
  for (const HANDLE thread : threads) {
    if (thread != nullptr) CloseHandle(thread);
  }
  DeleteCriticalSection(&racetest::CritSection.section);
  if (!created) throw std::runtime_error("a worker could not be created");
  if (!ended) throw std::runtime_error("the workers did not end by themselves");

  const LogLock lock;
  race.overflowed = log.overflowed;
  race.steps.swap(log.steps);
  return race;
}

std::vector<std::string> Check(const Race& race) {
  std::vector<std::string> faults;
  if (race.overflowed) faults.emplace_back("the log filled up before the race ended");
  State state = StartState(race);
  for (std::size_t i = 0; i < race.steps.size(); ++i) {
    const Step& step = race.steps[i];
    if (!state.Apply(step)) {
      faults.push_back("step " + std::to_string(i) + ": " + ThreadName(race, step.thread) + " " +
                       NameOf(step.access) + " " + NameOf(step.global) +
                       (step.global == Global::CritSection
                            ? std::string(" while another holds it")
                            : " " + std::to_string(step.value) + " disagrees with the last write"));
      // After a disagreement the replayed state no longer matches the log, so later faults might
      // only follow from this one.
      break;
    }
    // The one step allowed to a thread other than the workers is a write to DoneFlag, which is how
    // RecordRace stops them.
    if (!IsWorker(race, step.thread) &&
        !(step.global == Global::DoneFlag && step.access == Access::Write)) {
      faults.push_back("step " + std::to_string(i) + ": a step of no worker's");
    }
  }
  bool wrong_sum = false;
  for (const DWORD thread : {race.thread10, race.thread20}) {
    CycleWalk walk(race, thread, faults);
    walk.Run();
    wrong_sum = wrong_sum || walk.read_wrong_sum;
    if (!walk.ended()) faults.push_back(ThreadName(race, thread) + ": never ended");
  }
  if (!race.protect && !wrong_sum) faults.emplace_back("unprotected, yet no wrong sum was read");
  if (race.protect && wrong_sum) faults.emplace_back("protected, yet a wrong sum was read");
  return faults;
}

Excerpt Pick(const Race& race) {
  // The log's size is greater than any index, so as the mark for no cycle start it fails the
  // less-than test on other_start without a case of its own.
  const std::size_t none = race.steps.size();
  std::vector<std::string> ignored;
  CycleWalk walk10(race, race.thread10, ignored);
  CycleWalk walk20(race, race.thread20, ignored);
  walk10.Run();
  walk20.Run();
  const auto starts_of = [&](DWORD thread) -> const std::vector<std::size_t>& {
    return thread == race.thread10 ? walk10.cycle_starts : walk20.cycle_starts;
  };
  const auto other_of = [&](DWORD thread) {
    return thread == race.thread10 ? race.thread20 : race.thread10;
  };

  if (!race.protect) {
    for (std::size_t i = 0; i < race.steps.size(); ++i) {
      const Step& step = race.steps[i];
      if (!IsWorker(race, step.thread) || step.global != Global::ValueSum ||
          step.access != Access::Read || step.value == WorkerOf(race, step.thread).expected_sum) {
        continue;
      }
      std::size_t begin = CycleStartAtOrBefore(starts_of(step.thread), i, none);
      const DWORD other = other_of(step.thread);
      const std::size_t other_start = CycleStartAtOrBefore(starts_of(other), begin, none);
      if (other_start < begin && begin - other_start <= kMostStepsBeforeTheAsk) {
        // That cycle of the other's was still running when this one began if the other's next
        // cycle, or its last step, comes later.
        const std::vector<std::size_t>& other_starts = starts_of(other);
        std::size_t other_end = other_start;
        for (const std::size_t start : other_starts) {
          if (start > other_start) {
            other_end = start;
            break;
          }
        }
        if (other_end == other_start) {
          for (std::size_t j = other_start; j < race.steps.size(); ++j) {
            if (race.steps[j].thread == other) other_end = j;
          }
        }
        // If the wrong sum's cycle begins at 9 and the other's at 4, the gap of 5 is within 16;
        // with the other's next cycle at 14, the excerpt begins at 4. A next start always lies
        // past begin, so this fails only when the other's last step came before begin.
        if (other_end > begin) begin = other_start;
      }
      return {begin, none};
    }
    return {};
  }

  // A handoff: one worker asks while the other holds the lock, and is the next to enter once
  // the holder has left (the holder often takes it again first: which worker gets it next is
  // the system's choice).
  State state = StartState(race);
  for (std::size_t i = 0; i < race.steps.size(); ++i) {
    const Step& step = race.steps[i];
    const DWORD holder = state.holder;
    state.Apply(step);
    if (step.access != Access::Ask || holder == 0 || holder == step.thread ||
        !IsWorker(race, holder)) {
      continue;
    }
    std::size_t enter = i + 1;
    while (enter < race.steps.size() && race.steps[enter].access != Access::Enter) ++enter;
    // Say Thread10 holds the lock and Thread20 asks at 12. If Thread10 leaves and is the next to
    // enter again, this ask is dropped and the search goes on with later ones; if Thread20 enters
    // next, this is the handoff.
    if (enter == race.steps.size() || race.steps[enter].thread != step.thread) continue;
    // A holder that waited long for the lock itself would make a long picture.
    const std::size_t begin = CycleStartAtOrBefore(starts_of(holder), i, none);
    if (begin == none || i - begin > kMostStepsBeforeTheAsk) continue;
    // The asker's cycle ends with its read of DoneFlag after it left the lock.
    bool left = false;
    for (std::size_t j = enter + 1; j < race.steps.size(); ++j) {
      const Step& later = race.steps[j];
      if (later.thread != step.thread) continue;
      // A worker also reads DoneFlag inside the lock after a wrong sum, so only a read after its
      // Leave ends the cycle. The j + 1 below keeps that read in the excerpt.
      if (later.access == Access::Leave) left = true;
      if (left && later.global == Global::DoneFlag && later.access == Access::Read) {
        return {begin, j + 1};
      }
    }
    return {};
  }
  return {};
}

std::string Format(const Race& race, const Excerpt& excerpt) {
  State state = StartState(race);
  // Replays the steps left out, so that the header gives the values and the holder just before the
  // first step drawn.
  for (std::size_t i = 0; i < excerpt.begin; ++i) state.Apply(race.steps[i]);
  std::ostringstream out;
  out << "# racetest's workers on the shared globals, one access a line: made by "
         "script/race-timeline\n";
  out << "run " << (race.protect ? "protected" : "unprotected") << "\n";
  out << "steps " << race.steps.size() << "\n";
  out << "before";
  for (std::size_t g = 0; g < state.values.size(); ++g) {
    out << " " << kGlobalNames.at(g) << "=" << state.values.at(g);
  }
  out << " CritSection=" << (state.holder == 0 ? "free" : ThreadName(race, state.holder)) << "\n";
  for (std::size_t i = excerpt.begin; i < excerpt.end; ++i) {
    const Step& step = race.steps[i];
    out << i << " " << ThreadName(race, step.thread) << " " << NameOf(step.access) << " "
        << NameOf(step.global);
    // The lock's steps carry only a filler 0, so none is printed: "16 Thread20 enter CritSection",
    // but "18 Thread20 write ValueB 30".
    if (step.global != Global::CritSection) out << " " << step.value;
    out << "\n";
  }
  return out.str();
}

}  // namespace race_timeline
