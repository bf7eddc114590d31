#pragma once
// Starting and ending the programs under measurement.
#include <windows.h>

#include <string>

#include "win32/unique_handle.h"

namespace bench {

// Prints the reason and ends the benchmark with exit code 2: a benchmark that cannot
// measure must not print figures.
[[noreturn]] void Fail(const std::string& what);

// A program started from the exe's own folder; ended (terminated if need be) when the object goes.
class Child {
 public:
  // Starts name (for example "dirwatch.exe") with optional arguments; fails the benchmark
  // when it cannot be started.
  explicit Child(const std::string& name, const std::string& arguments = {});
  Child(Child&&) = default;
  Child& operator=(Child&&) = default;
  ~Child() { Kill(); }

  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_.get(); }
  // The clock reading just before CreateProcessA.
  double started_at() const { return started_at_; }

  // Waits for the exit; true with its code when it came within timeout_ms.
  bool WaitExit(DWORD timeout_ms, DWORD* exit_code = nullptr) const;
  // Terminates the process if it still runs, and waits for it.
  void Kill();

 private:
  win32::UniqueKernelHandle process_;
  DWORD pid_ = 0;
  double started_at_ = 0.0;
};

}  // namespace bench
