#pragma once
// The two workers: each keeps writing its own pair of values into ValueA and ValueB, stores
// their sum and checks it, until DoneFlag is non-zero. They use nothing of the runtime.
#include <windows.h>

namespace racetest {

DWORD WINAPI Thread10(LPVOID unused);  // writes 10 and 20, expects 30, records 10
DWORD WINAPI Thread20(LPVOID unused);  // writes 20 and 30, expects 50, records 20

}  // namespace racetest
