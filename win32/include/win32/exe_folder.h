#pragma once
// Where the running exe lives: the programs, tests and benchmarks are built side by side there.
#include <string>

namespace win32 {

// The folder of the running exe, ending with a backslash; empty when the system cannot say
// (GetLastError tells why).
std::string ExeFolder();

// The running exe's whole path in UTF-16, whatever its length and script; empty when the system
// cannot say (GetLastError tells why).
std::wstring ExePath();

}  // namespace win32
