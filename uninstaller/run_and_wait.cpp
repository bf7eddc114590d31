/*
 * Starts a child process from a command line and blocks the calling thread, with no time limit,
 * until it has ended.
 */
#include "run_and_wait.h"

#include <windows.h>

#include <string>

#include "win32/unique_handle.h"

namespace uninstall {

bool RunAndWait(std::wstring command_line, const std::wstring& directory, DWORD* exit_code) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it gets this function's own copy through
  // the mutable data().
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
    return false;
  }
  const win32::UniqueKernelHandle process(started.hProcess);
  const win32::UniqueKernelHandle thread(started.hThread);
  return WaitForSingleObject(process.get(), INFINITE) == WAIT_OBJECT_0 &&
         GetExitCodeProcess(process.get(), exit_code);
}

}  // namespace uninstall
