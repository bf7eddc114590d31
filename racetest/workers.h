#pragma once
// The two workers: each keeps writing its own pair of values into ValueA and ValueB, stores
// their sum and checks it, until DoneFlag is non-zero. They use nothing of the runtime.
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace racetest {

DWORD WINAPI Thread10(LPVOID unused);  // writes 10 and 20, expects 30, records 10
DWORD WINAPI Thread20(LPVOID unused);  // writes 20 and 30, expects 50, records 20

// Where a worker counts its cycles, for the benchmark that measures them. Null, as in the
// program, counts nothing. Set only while no worker exists: each reads its own as it starts.
using CycleCounter = std::atomic<std::uint64_t>;
extern CycleCounter* thread10_cycles;
extern CycleCounter* thread20_cycles;

}  // namespace racetest
