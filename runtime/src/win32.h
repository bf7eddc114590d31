#pragma once
// Small Win32 helpers shared inside the runtime: an owned kernel handle and the one way
// the runtime gives up on a call that must not fail.
#include <windows.h>

#include <string>
#include <string_view>

namespace rt::detail {

// Closes its kernel handle when it goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The system's text for an error code, without the trailing line break; for 0, that no
// code was given.
std::string SystemErrorText(DWORD error);

// Tells the user which call failed and why (GetLastError), then ends the process. For
// failures the runtime cannot go on from.
[[noreturn]] void FailCall(std::string_view call);

// Ends the process after telling the user what is wrong; for misuse with no system error.
[[noreturn]] void FailWith(std::string_view what);

// Text in the ANSI code page as UTF-16, for dialog templates.
std::wstring Widen(std::string_view text);

}  // namespace rt::detail
