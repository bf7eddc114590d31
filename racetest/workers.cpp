#include "workers.h"

#include <cstdint>

#include "globals.h"

// The benchmark build counts cycles here; the program itself has no hook.
#if defined(RACETEST_BENCH_HOOKS)
#include "racetest_cycle_count.h"
#else
#define RACETEST_CYCLE_ENDED(worker_code) static_cast<void>(0)
#endif

namespace racetest {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

struct WorkerConstants {
  rt::LONG value_a;
  rt::LONG value_b;
  rt::LONG expected_sum;
  rt::LONG done_code;
};

// 32-bit addition that wraps instead of overflowing.
rt::LONG Add32(rt::LONG a, rt::LONG b) {
  return static_cast<rt::LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// One cycle after another, without pause, until DoneFlag is non-zero at a cycle's end.
void RunCycles(const WorkerConstants& worker) {
  do {
    if (ProtectFlag.load(kRelaxed) != 0) EnterCriticalSection(&CritSection);
    ValueA.store(worker.value_a, kRelaxed);
    ValueB.store(worker.value_b, kRelaxed);
    const rt::LONG read_a = ValueA.load(kRelaxed);
    const rt::LONG read_b = ValueB.load(kRelaxed);
    ValueSum.store(Add32(read_a, read_b), kRelaxed);
    // Read back: the other worker may have stored its own sum in between.
    if (ValueSum.load(kRelaxed) != worker.expected_sum) {
      // Test and set are two accesses on purpose: both workers may pass the test.
      if (DoneFlag.load(kRelaxed) == 0) DoneFlag.store(worker.done_code, kRelaxed);
    }
    if (ProtectFlag.load(kRelaxed) != 0) LeaveCriticalSection(&CritSection);
    RACETEST_CYCLE_ENDED(worker.done_code);
  } while (DoneFlag.load(kRelaxed) == 0);
}

}  // namespace

DWORD WINAPI Thread10(LPVOID) {
  RunCycles({10, 20, 30, 10});
  return 0;
}

DWORD WINAPI Thread20(LPVOID) {
  RunCycles({20, 30, 50, 20});
  return 0;
}

}  // namespace racetest
