#pragma once
// The one way the runtime gives up on a call that must not fail, and its owned kernel handle,
// whose failed close is such a failure.
#include <windows.h>

#include <string_view>

#include "win32/unique_handle.h"

namespace rt::detail {

// Tells the user which call failed and why (GetLastError), in a box and on standard error
// when the process has one, then ends the process. For failures the runtime cannot go on from.
[[noreturn]] void FailCall(std::string_view call);

// Ends the process after telling the user what is wrong; for misuse with no system error.
[[noreturn]] void FailWith(std::string_view what);

// What a failed call means to a step that a box shares with the spare box. A box the program
// asked for cannot go on without the call: the failure ends the process (FailCall). The spare,
// a convenience made ahead of any box, gives up instead, and the box that would have taken it
// is made afresh.
enum class OnFailure { kEnd, kGiveUp };

// True when the call succeeded; a failure ends the process with kEnd, and is false with kGiveUp.
inline bool Succeeded(bool succeeded, std::string_view call, OnFailure on_failure) {
  if (!succeeded && on_failure == OnFailure::kEnd) FailCall(call);
  return succeeded;
}

// A kernel handle of the runtime's own: a close that fails is a fault, told like any other.
struct RuntimeHandleTraits : win32::KernelHandleTraits {
  static void Close(HANDLE handle) {
    if (!CloseHandle(handle)) FailCall("CloseHandle");
  }
};
using UniqueHandle = win32::UniqueHandle<RuntimeHandleTraits>;

}  // namespace rt::detail
