// racetest: two threads update the same globals, with or without a critical section, and
// the first to find a wrong sum is reported.
#include <windows.h>

#include "globals.h"
#include "race_test.h"
#include "rt/rt.h"

namespace racetest {

void ModuleRoutine(rt::LONG flag) {
  if (flag == 0) rt::InitOnce();
}

void Main() {
  rt::ProgramEntry();
  InitializeCriticalSection(&CritSection);
  RunRaceTest();
  DeleteCriticalSection(&CritSection);
}

}  // namespace racetest

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  static constexpr rt::ModuleRoutine kModules[] = {racetest::ModuleRoutine};
  return rt::Run(kModules, racetest::Main);
}
