/*
 * Splits and compares path text without touching the disk, asks the file system what a path is,
 * and repeats a failing step, which the deletion here relies on to outlast a passing lock.
 */
#include "paths.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace uninstall {

std::wstring FolderOf(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  // A bare file name gives an empty folder, and C:\a.exe gives C: without the root's backslash.
  if (slash == std::wstring_view::npos) return {};
  return std::wstring(path.substr(0, slash));
}

std::wstring FileNameOf(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  // The lengths are passed because a view need not end in a null.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RetryWhileAProcessEnds(const std::function<bool()>& attempt) {
  constexpr int kTries = 50;
  constexpr DWORD kPauseMs = 100;
  for (int i = 0; i < kTries; ++i) {
    // The pause precedes each try but the first, so an immediate success costs no wait and 50
    // failures sleep 49 times, 4.9 seconds.
    if (i > 0) Sleep(kPauseMs);
    if (attempt()) return true;
  }
  return false;
}

bool DeleteFileRetrying(const std::wstring& path) {
  return RetryWhileAProcessEnds([&path] {
    // A read-only file cannot be deleted as it is.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    if (DeleteFileW(path.c_str())) return true;
    const DWORD error = GetLastError();
    // A file that is already gone counts as deleted; other errors, such as a sharing violation,
    // lead to another try.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  });
}

}  // namespace uninstall
