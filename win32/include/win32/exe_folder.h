#pragma once
// Where the running exe lives: the programs, tests and benchmarks are built side by side there.
#include <string>

namespace win32 {

// The folder of the running exe, ending with a backslash; empty when the system cannot say
// (GetLastError tells why).
std::string ExeFolder();

}  // namespace win32
