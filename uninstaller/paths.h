#pragma once
// Paths as the uninstaller needs them: wide, since an install folder may have any name.
#include <functional>
#include <string>
#include <string_view>

namespace uninstall {

// The folder of path, without a trailing backslash.
std::wstring FolderOf(std::wstring_view path);

// The last part of path: its file name.
std::wstring FileNameOf(std::wstring_view path);

// Whether two names are the same as Windows compares file names: ignoring case.
bool SameName(std::wstring_view a, std::wstring_view b);

// Whether something, a file or a folder, has this path.
bool Exists(const std::wstring& path);
bool IsFolder(const std::wstring& path);

// Calls attempt until it returns true, for as long as a process that has just ended may still
// hold its exe: up to 50 times, 100 ms apart. True when it did.
bool RetryWhileAProcessEnds(const std::function<bool()>& attempt);

// Deletes the file, read-only or not, trying again for a few seconds while something still
// holds it (a process that has just ended may hold its exe a moment longer). True when it is
// gone.
bool DeleteFileRetrying(const std::wstring& path);

}  // namespace uninstall
