#pragma once
// Program start and stop.
#include <span>

#include "rt/types.h"

namespace rt {

// A module's start and stop routine: flag 0 at start, non-zero at stop.
using ModuleRoutine = void (*)(LONG flag);
using MainBody = void (*)();

// Runs a program: DLLs from then on are searched for in the system folder only; the runtime's
// start, calling each module routine with 0 in table order;
// the compatibility check (on failure the user is told and main_body is skipped);
// main_body on the calling thread, which becomes thread 1; the close-down; each module
// routine with a non-zero flag in reverse table order. Returns the exit code, 0.
int Run(std::span<const ModuleRoutine> modules, MainBody main_body);

// The program-entry step: the first statement of a main body.
void ProgramEntry();

// The runtime's one-time initialisation, called from a module's start routine; calling it
// again does nothing.
void InitOnce();

// True when the runtime can run on this system. Run calls it; on false it tells the user.
bool CompatibilityCheck();

}  // namespace rt
