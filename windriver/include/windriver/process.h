#pragma once
// A program under test, by default started from the folder the automation exe lives in.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/unique_handle.h"
#include "windriver/top_windows.h"

namespace windriver {

class Process {
 public:
  // Starts exe_name (a full path, or a file name or path relative to win32::ExeFolder()) with
  // arguments, in the exe's folder. A start that fails at once is tried again, twice; throws
  // Error when none worked.
  static Process Launch(const std::string& exe_name, const std::string& arguments = {});

  Process(Process&&) = default;
  // No assignment: it would drop a running process without ending it.
  Process& operator=(Process&&) = delete;
  // A process still running when its owner goes is terminated, so a failed test leaves none.
  ~Process();

  DWORD id() const { return id_; }
  HANDLE handle() const { return process_.get(); }
  const std::string& name() const { return name_; }
  bool Running() const;

  std::vector<HWND> VisibleWindows() const { return VisibleTopWindows(id_); }
  HWND WaitForWindow(const WindowMatch& match = {}, Timeout timeout = kDefaultTimeout,
                     PollInterval poll = kDefaultPoll) const;

  // The exit code once the process has ended; nullopt on time-out.
  std::optional<DWORD> WaitForExit(Timeout timeout = kDefaultTimeout) const;
  // Like WaitForExit, but a time-out throws Error.
  DWORD ExitCode(Timeout timeout = kDefaultTimeout) const;
  // Ends the process and waits for its end; nothing when it has ended already.
  void Terminate(UINT exit_code = 1);

 private:
  Process(win32::UniqueKernelHandle process, DWORD id, std::string name);

  win32::UniqueKernelHandle process_;
  DWORD id_ = 0;
  std::string name_;
};

}  // namespace windriver
