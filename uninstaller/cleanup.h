#pragma once
// The starter's own file and its folder, removed once the starter has ended: a running exe
// cannot be deleted on Windows, so a copy of the starter in TEMP does it.
#include <string>

#include "command_line.h"

namespace uninstall {

// Starts the cleanup run from a copy of this exe in temp_folder, which it then owns, for the
// starter's file in folder; false when it could not be started (GetLastError tells why).
bool StartCleanup(const std::wstring& temp_folder, const std::wstring& folder);

// The cleanup run: waits for the starter's end, deletes its file in the folder and the folder
// when empty, then its own copy and that copy's folder in TEMP; what it cannot delete now it
// has Windows delete at the next start. Its exit code is 0 when the starter's file is gone.
int RunCleanup(const Cleanup& cleanup);

}  // namespace uninstall
