#include "workers.h"

#include <cstdint>

#include "globals.h"

namespace racetest {

CycleCounter* thread10_cycles = nullptr;
CycleCounter* thread20_cycles = nullptr;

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
// Each counter is written by its own worker alone: a plain increment, no interlocked one.
void RunCycles(const WorkerConstants& worker, CycleCounter* cycles) {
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
    if (cycles != nullptr) cycles->store(cycles->load(kRelaxed) + 1, kRelaxed);
  } while (DoneFlag.load(kRelaxed) == 0);
}

}  // namespace

DWORD WINAPI Thread10(LPVOID) {
  RunCycles({10, 20, 30, 10}, thread10_cycles);
  return 0;
}

DWORD WINAPI Thread20(LPVOID) {
  RunCycles({20, 30, 50, 20}, thread20_cycles);
  return 0;
}

}  // namespace racetest
