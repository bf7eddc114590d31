#pragma once
// Paths as the starter needs them: wide, since an install folder may have any name.
#include <string>
#include <string_view>

namespace uninstall {

// The folder of path, without a trailing backslash.
std::wstring FolderOf(std::wstring_view path);

// The last part of path: its file name.
std::wstring FileNameOf(std::wstring_view path);

// Whether two paths name the same folder as Windows compares names: ignoring case and a
// trailing backslash.
bool SameFolder(std::wstring_view a, std::wstring_view b);

// Deletes the file, trying again for a few seconds while something still holds it (a process
// that has just ended may hold its exe a moment longer). True when it is gone.
bool DeleteFileRetrying(const std::wstring& path);

}  // namespace uninstall
