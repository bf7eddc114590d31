#pragma once
// The globals the two workers share. Each read and write of them is one indivisible access,
// made where the code makes it and never merged with another or served from a copy: relaxed
// atomics, since no ordering beyond that of the critical section is relied on.
#include <windows.h>

#include <atomic>

#include "rt/types.h"

namespace racetest {

extern CRITICAL_SECTION CritSection;
extern std::atomic<rt::BYTE> ProtectFlag;  // 1: the workers lock CritSection
extern std::atomic<rt::LONG> ValueA;
extern std::atomic<rt::LONG> ValueB;
extern std::atomic<rt::LONG> ValueSum;
extern std::atomic<rt::LONG> DoneFlag;  // 0, or 10 / 20: the worker that found a wrong sum

}  // namespace racetest
