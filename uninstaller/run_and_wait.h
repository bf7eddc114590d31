#pragma once
// Runs a program and waits for its end.
#include <windows.h>

#include <string>

namespace uninstall {

// Starts command_line in directory (empty: this process's own), waits until the process has ended
// and gives its exit code; false when it could not be started or waited for (GetLastError tells
// why).
bool RunAndWait(std::wstring command_line, const std::wstring& directory, DWORD* exit_code);

}  // namespace uninstall
