#pragma once
// Time for the benchmarks: the performance counter, read without a server round trip.
#include <chrono>

namespace bench {

// How often a wait that is timed looks again (spun, not slept).
inline constexpr std::chrono::microseconds kTimedPoll{250};

// Microseconds since an arbitrary fixed point; monotonic.
double NowMicros();

// Busy-waits for the given number of microseconds: finer than Sleep, and it makes no
// system call that would load the wineserver the measured programs share with us.
void SpinMicros(double micros);

}  // namespace bench
