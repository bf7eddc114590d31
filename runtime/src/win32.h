#pragma once
// The one way the runtime gives up on a call that must not fail, and the text conversion its
// dialog templates need.
#include <windows.h>

#include <string>
#include <string_view>

namespace rt::detail {

// Tells the user which call failed and why (GetLastError), then ends the process. For
// failures the runtime cannot go on from.
[[noreturn]] void FailCall(std::string_view call);

// Ends the process after telling the user what is wrong; for misuse with no system error.
[[noreturn]] void FailWith(std::string_view what);

// Text in the ANSI code page as UTF-16, for dialog templates.
std::wstring Widen(std::string_view text);

}  // namespace rt::detail
