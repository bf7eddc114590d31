/*
 * Turns the performance counter into microseconds and builds a busy wait on that reading.
 */
#include <windows.h>

#include "bench/clock.h"

namespace bench {
namespace {

double TicksPerMicro() {
  // Queried once, since the frequency stays fixed while the system runs: 10,000,000 ticks per
  // second give 10 per microsecond.
  static const double ticks_per_micro = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  return ticks_per_micro;
}

}  // namespace

double NowMicros() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / TicksPerMicro();
}

void SpinMicros(double micros) {
  const double end = NowMicros() + micros;
  while (NowMicros() < end) {
    YieldProcessor();
  }
}

}  // namespace bench
