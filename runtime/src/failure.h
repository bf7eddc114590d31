#pragma once
// The one way the runtime gives up on a call that must not fail, and its owned kernel handle,
// whose failed close is such a failure.
#include <windows.h>

#include <string_view>

#include "win32/unique_handle.h"

namespace rt::detail {

// Tells the user which call failed and why (GetLastError), then ends the process. For
// failures the runtime cannot go on from.
[[noreturn]] void FailCall(std::string_view call);

// Ends the process after telling the user what is wrong; for misuse with no system error.
[[noreturn]] void FailWith(std::string_view what);

// A kernel handle of the runtime's own: a close that fails is a fault, told like any other.
struct RuntimeHandleTraits : win32::KernelHandleTraits {
  static void Close(HANDLE handle) {
    if (!CloseHandle(handle)) FailCall("CloseHandle");
  }
};
using UniqueHandle = win32::UniqueHandle<RuntimeHandleTraits>;

}  // namespace rt::detail
