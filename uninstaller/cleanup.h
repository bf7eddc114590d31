#pragma once
// The uninstaller's own file, removed once the uninstaller has ended, by a copy of it started
// with /Cleanup=<handle> (cleanup_copy.h says where the copy is and why nothing can change it).
#include <windows.h>

#include <string>

#include "cleanup_copy.h"
#include "places.h"

namespace uninstall {

// Starts the cleanup for this exe, once the uninstall for scope has finished; copy holds the
// copy until this process ends. Empty when it started; otherwise why not, for the user.
std::wstring StartCleanup(Scope scope, CleanupCopy& copy);

// Whether the cleanup acts for the process it was handed.
enum class StarterCheck {
  kOurs,               // our uninstaller, the cleanup's own parent, the same exe as the cleanup
  kNotAProcess,        // the handle is none, or no process's
  kNotParent,          // a process, but not the one that started the cleanup
  kNotOurUninstaller,  // its exe is not an Uninstall.exe with the cleanup's own content
};

struct StarterFound {
  StarterCheck check = StarterCheck::kNotAProcess;
  std::wstring image;  // the starter's exe, when it is ours
};

// Checks the process behind starter; own_hash is the hash of the cleanup's own exe.
StarterFound CheckStarter(HANDLE starter, const std::wstring& own_hash);

// The cleanup run: only for a starter that checks out and an uninstall whose entry is gone, it
// waits for the starter's end, deletes its file, removes that file's folder and the kept folder
// when they are empty, and has Windows delete its own copy and that copy's folder at the next
// start (only that, and only for a copy in a folder of its own in TEMP). Its exit code is 0 when
// the starter's file is gone, 1 when it stays, 2 when it did nothing.
int RunCleanup(HANDLE starter, Scope scope);

}  // namespace uninstall
