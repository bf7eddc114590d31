/*
 * Holds the state both workers race on.
 */
#include "globals.h"

namespace racetest {

// Unusable until Main initialises it, before any worker starts.
CRITICAL_SECTION CritSection;
std::atomic<rt::BYTE> ProtectFlag{0};
std::atomic<rt::LONG> ValueA{0};
std::atomic<rt::LONG> ValueB{0};
std::atomic<rt::LONG> ValueSum{0};
std::atomic<rt::LONG> DoneFlag{0};

}  // namespace racetest
