// Program start and stop.
#include <windows.h>
#include <commctrl.h>

#include <mutex>
#include <string>

#include "rt/message_box.h"
#include "rt/program.h"
#include "rt/threads.h"
#include "runtime_thread.h"
#include "win32/dll_search.h"
#include "window_impl.h"

namespace rt {

namespace {

bool InitCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  return InitCommonControlsEx(&controls) != FALSE;
}

bool IsWindows7OrLater() {
  OSVERSIONINFOEXA version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwMajorVersion = 6;
  version.dwMinorVersion = 1;
  ULONGLONG condition = 0;
  condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
  condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoA(&version, VER_MAJORVERSION | VER_MINORVERSION, condition) != FALSE;
}

// What this system lacks for the runtime, or empty.
std::string MissingRequirement() {
  if (!IsWindows7OrLater()) return "This program needs Windows 7 or later.";
  if (!InitCommonControls()) return "This program needs the Windows common controls.";
  return {};
}

// The runtime's close-down on the thread that ran the main body.
void CloseDown() {
  detail::CloseThreadWindows();
  detail::ResetThreadLoop();
}

}  // namespace

void InitOnce() {
  static std::once_flag once;
  // A failure here shows up in CompatibilityCheck, which asks again and tells the user.
  std::call_once(once, [] { InitCommonControls(); });
}

bool CompatibilityCheck() { return MissingRequirement().empty(); }

// The step a main body begins with; the runtime needs nothing done at that point.
void ProgramEntry() {}

int Run(std::span<const ModuleRoutine> modules, MainBody main_body) {
  // Before anything loads a DLL: a program started from a folder a user can write to loads none
  // put beside it.
  win32::RestrictDllSearch();
  ThreadNumber();  // the first thread to ask becomes 1
  for (ModuleRoutine routine : modules) {
    if (routine != nullptr) routine(0);
  }
  InitOnce();
  const std::string missing = MissingRequirement();
  if (!missing.empty()) {
    Message(missing, "Program start", ICON::Hand, BUTTON::Ok);
  } else if (main_body != nullptr) {
    main_body();
  }
  CloseDown();
  for (auto routine = modules.rbegin(); routine != modules.rend(); ++routine) {
    if (*routine != nullptr) (*routine)(1);
  }
  return 0;
}

}  // namespace rt
