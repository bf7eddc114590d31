/*
 * Starts a program, keeps its process handle and ends it when the owner goes. The open handle is
 * what the waits, the exit code and termination work on, and it keeps the process id from being
 * reused, so looking up windows by id stays right. Window searches are passed on to the free
 * functions, with the handle included so that a program that dies early ends the wait.
 */
#include "windriver/process.h"

#include <string>
#include <utility>
#include <vector>

#include "win32/exe_folder.h"
#include "windriver/error.h"

namespace windriver {

namespace {

// True for a drive letter with something after it, as in C:\a.exe, or for a network path starting
// with two backslashes. A bare C: is too short to count.
bool IsAbsolute(const std::string& path) {
  return (path.size() > 2 && path[1] == ':') || path.starts_with("\\\\");
}

// The folder of the running exe; throws Error when the system cannot say.
std::string OwnFolder() {
  std::string folder = win32::ExeFolder();
  if (folder.empty()) FailCall("GetModuleFileNameA");
  return folder;
}

}  // namespace

Process Process::Launch(const std::string& exe_name, const std::string& arguments) {
  // The two parts are joined as they are, so the folder has to end in a separator.
  const std::string path = IsAbsolute(exe_name) ? exe_name : OwnFolder() + exe_name;
  const std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
  // The quotes keep a path with spaces together as the program's first argument.
  std::string command_line = "\"" + path + "\"";
  if (!arguments.empty()) command_line += " " + arguments;
  // CreateProcessA takes a writable, zero-terminated buffer, not a const string.
  std::vector<char> mutable_command(command_line.begin(), command_line.end());
  mutable_command.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Under a loaded Wine a start now and then fails at once; a failed start made no process,
  // so another try starts no second one.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(path.c_str(), mutable_command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.c_str(), &startup, &info)) {
      break;
    }
    const DWORD error = GetLastError();
    // A missing file or folder will not appear by waiting, so these errors skip the remaining
    // tries.
    if (attempt == kAttempts || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      FailCall("CreateProcessA(" + command_line + ")");
    }
    Sleep(200);
  }
  // Only the process handle is kept; the main thread's is closed on return, which does not affect
  // the thread.
  const win32::UniqueKernelHandle thread(info.hThread);
  return Process(win32::UniqueKernelHandle(info.hProcess), info.dwProcessId, exe_name);
}

Process::Process(win32::UniqueKernelHandle process, DWORD id, std::string name)
    : process_(std::move(process)), id_(id), name_(std::move(name)) {}

Process::~Process() {
  if (process_) Terminate();
}

// A zero time-out makes this a mere look: the handle is signalled once the process has ended.
bool Process::Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

HWND Process::WaitForWindow(const WindowMatch& match, Timeout timeout, PollInterval poll) const {
  // The qualified name is needed, as the member function hides the free one.
  return windriver::WaitForWindow(
      id_, process_.get(), name_ + " (process " + std::to_string(id_) + ")", match, timeout, poll);
}

std::optional<DWORD> Process::WaitForExit(Timeout timeout) const {
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) FailCall("GetExitCodeProcess");
  return code;
}

DWORD Process::ExitCode(Timeout timeout) const {
  const std::optional<DWORD> code = WaitForExit(timeout);
  if (!code) {
    throw Error(name_ + " (process " + std::to_string(id_) + "): waited " +
                std::to_string(timeout.count()) + " ms for its end; it still runs with " +
                DescribeWindows(VisibleWindows()));
  }
  return *code;
}

void Process::Terminate(UINT exit_code) {
  if (Running()) {
    // TerminateProcess returns before the process is gone, so the wait follows, for at most 20
    // seconds.
    TerminateProcess(process_.get(), exit_code);
    WaitForSingleObject(process_.get(), static_cast<DWORD>(kDefaultTimeout.count()));
  }
}

}  // namespace windriver
