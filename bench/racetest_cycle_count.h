#pragma once
// Compiled into racetest's workers by the benchmark build only (RACETEST_BENCH_HOOKS): counts
// each worker's cycles. Each counter is written by its own worker alone, a plain increment on
// a cache line of its own, so the count costs the cycle as little as it can.
#include <atomic>
#include <cstdint>

#include "rt/types.h"

namespace racetest::bench_hooks {

struct alignas(64) CycleCounter {
  std::atomic<std::uint64_t> cycles{0};
};

inline CycleCounter thread10_cycles;
inline CycleCounter thread20_cycles;

inline void CycleEnded(rt::LONG worker_code) {
  CycleCounter& counter = worker_code == 10 ? thread10_cycles : thread20_cycles;
  counter.cycles.store(counter.cycles.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
}

}  // namespace racetest::bench_hooks

#define RACETEST_CYCLE_ENDED(worker_code) ::racetest::bench_hooks::CycleEnded(worker_code)
