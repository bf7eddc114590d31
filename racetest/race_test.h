#pragma once
// RunRaceTest: asks whether to protect the globals, runs both workers until they have ended
// and reports which of them found a wrong sum first.
#include <windows.h>

#include "rt/types.h"

namespace racetest {

void RunRaceTest();

// The thread-creation call RunRaceTest makes; tests give one that fails.
using CreateThreadFunction = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                             LPVOID, DWORD, LPDWORD);
void RunRaceTestWith(CreateThreadFunction create_thread);

// The result box's text for the DoneFlag value read after the wait.
const char* ResultText(rt::LONG done_flag);

}  // namespace racetest
