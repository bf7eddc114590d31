/*
 * Runs a measured program as a child process. The constructor launches it and keeps its process
 * handle, which WaitExit waits on and Kill finally drops. After Kill, WaitExit returns false and
 * another Kill does nothing.
 */
#include <windows.h>

#include "bench/process.h"

#include <cstdio>
#include <cstdlib>

#include "bench/clock.h"
#include "win32/exe_folder.h"

namespace bench {

void Fail(const std::string& what) {
  std::fprintf(stderr, "benchmark failed: %s (last error %lu)\n", what.c_str(), GetLastError());
  std::fflush(stdout);
  std::exit(2);
}

Child::Child(const std::string& name, const std::string& arguments) {
  const std::string folder = win32::ExeFolder();
  if (folder.empty()) {
    Fail("GetModuleFileNameA");
  }
  const std::string exe = folder + name;
  // Quoted so that a folder with spaces in its path still reaches the child as one argument.
  std::string command_line = "\"" + exe + "\"";
  if (!arguments.empty()) {
    command_line += " " + arguments;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Read right before the launch, so that times counted from it include process creation.
  started_at_ = NowMicros();
  if (!CreateProcessA(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    Fail("cannot start " + exe);
  }
  CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  pid_ = info.dwProcessId;
}

bool Child::WaitExit(DWORD timeout_ms, DWORD* exit_code) const {
  if (!process_ || WaitForSingleObject(process_.get(), timeout_ms) != WAIT_OBJECT_0) {
    return false;
  }
  if (exit_code != nullptr) {
    GetExitCodeProcess(process_.get(), exit_code);
  }
  return true;
}

void Child::Kill() {
  if (!process_) {
    return;
  }
  // A zero timeout only asks whether the child still runs. TerminateProcess returns before the
  // process is gone, hence the second wait, bounded at 10 seconds.
  if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 10000);
  }
  process_.reset();
}

}  // namespace bench
