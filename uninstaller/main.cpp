// The uninstall starter, installed as Uninstall.exe in the install folder and in the kept
// folder. An NSIS uninstaller started without "_?=" copies itself to TEMP and returns at once,
// before it has done anything; this starter runs it and returns its real exit code, and
// removes its own file once it has ended. Started with /Cleanup= it is that removal.
#include <windows.h>

#include "cleanup.h"
#include "command_line.h"
#include "uninstall.h"

// NOLINTNEXTLINE(readability-non-const-parameter): the system's signature
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  if (const auto cleanup = uninstall::ParseCleanup(arguments)) {
    return uninstall::RunCleanup(*cleanup);
  }
  return uninstall::Uninstall(arguments);
}
