#pragma once
// What the reliability tests observe of a process from outside: its windows and their
// texts, its handle and thread counts, and the processor time of it and its threads.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// Owns one kernel handle.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset(HANDLE handle = nullptr) {
    if (*this) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A program of the project started from the folder of the running test exe. The destructor
// terminates it if it still runs, so a failed test leaves nothing behind.
class Program {
 public:
  explicit Program(const std::string& exe_name);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  bool started() const { return static_cast<bool>(process_); }
  DWORD start_error() const { return start_error_; }  // GetLastError of a failed start
  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_.get(); }
  bool Running() const;
  // Waits for the process to end: its exit code, or STILL_ACTIVE on time-out.
  DWORD WaitForExit(DWORD timeout_ms) const;
  void Terminate() const;

 private:
  UniqueHandle process_;
  DWORD pid_ = 0;
  DWORD start_error_ = 0;
};

std::vector<HWND> VisibleTopLevelWindows(DWORD pid);
// The first visible top-level window of pid whose caption is caption, within timeout_ms.
HWND WaitForWindow(DWORD pid, const std::string& caption, DWORD timeout_ms);
// The text of a window or control (WM_GETTEXT, so it works across processes).
std::string Text(HWND window);
// The message text of a box: its static controls other than icons, joined.
std::string BoxText(HWND box);
// The child button whose label is label; null when there is none.
HWND FindButton(HWND parent, const std::string& label);
// Presses the button without waiting: a press that opens a modal box would block a send.
bool Press(HWND parent, const std::string& label);
// True when the window answers a message within timeout_ms.
bool Responds(HWND window, UINT timeout_ms);

// Handles and threads of the calling process.
DWORD OwnHandleCount();
std::size_t ThreadCount(DWORD pid);

// Processor time (kernel plus user) in 100 ns units.
std::uint64_t ProcessCpuTime(HANDLE process);
struct ThreadTime {
  DWORD tid;
  std::uint64_t cpu;
};
std::vector<ThreadTime> ThreadCpuTimes(DWORD pid);

// Appends count bytes to an open file.
bool Append(HANDLE file, DWORD count = 16);
UniqueHandle OpenForAppend(const std::string& path);

}  // namespace probe
