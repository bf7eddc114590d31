#pragma once
// RunRaceTest: asks whether to protect the globals, runs both workers until they have ended
// and reports which of them found a wrong sum first.
#include <windows.h>

#include "rt/types.h"

namespace racetest {

void RunRaceTest();

// The result box's text for the DoneFlag value read after the wait.
const char* ResultText(rt::LONG done_flag);

}  // namespace racetest
