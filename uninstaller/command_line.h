#pragma once
// The uninstall starter's command lines: what it passes on to the uninstaller it starts, read
// the way that uninstaller reads its own, and the line of its cleanup run.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace uninstall {

// The user's arguments as the uninstaller is to get them: without an install folder given with
// "_?=" (the starter gives its own) and without "/D=", which would take the rest of the line,
// that folder too; surrounding spaces trimmed.
std::wstring CoreArguments(std::wstring_view arguments);

// Whether the uninstaller runs silently with these arguments: a "/S" of its own, as the
// uninstaller itself decides it (upper case, not in quotes, a word of its own).
bool IsSilent(std::wstring_view arguments);

// The uninstaller at core_path with the arguments, told that a starter waits for it, removing
// the install of folder: "<core_path>" <arguments> /Starter _?=<folder>. The folder goes last
// and unquoted, as the uninstaller expects it.
std::wstring CoreCommandLine(std::wstring_view core_path, std::wstring_view arguments,
                             std::wstring_view folder);

// What the cleanup run gets: the starter's process, which it waits for, and the folder whose
// Uninstall.exe it then removes.
struct Cleanup {
  HANDLE starter = nullptr;
  std::wstring folder;
};

// "<exe_path>" /Cleanup=<handle> <folder>.
std::wstring CleanupCommandLine(std::wstring_view exe_path, const Cleanup& cleanup);

// The cleanup's arguments, or nothing when these are not a cleanup run's.
std::optional<Cleanup> ParseCleanup(std::wstring_view arguments);

}  // namespace uninstall
