#pragma once
// The uninstall of this build's product for one scope, as Uninstall.exe runs it.
#include "command_line.h"
#include "places.h"

namespace uninstall {

// The exit codes, the installer's own where they mean the same.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;              // a file or the entry could not be removed, or
                                               // the user cancelled
inline constexpr int kInUse = 3;               // a program of ours runs, or another uninstall
inline constexpr int kNeedsAdministrator = 4;  // the all-users uninstaller without those rights
inline constexpr int kNotThisInstall = 5;      // this uninstaller belongs to no genuine install

// Removes the genuine install of scope that this exe belongs to (it runs from the install's
// folder or kept folder): only the files the install record lists with the content recorded,
// the shortcuts, c:\mydownloads when nothing else of ours needs it, the entry, the kept folder;
// then has a copy of itself remove its own file. Asks first unless request.silent.
int Uninstall(const Request& request, Scope scope);

}  // namespace uninstall
