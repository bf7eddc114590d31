#include "paths.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace uninstall {

std::wstring FolderOf(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring_view::npos) return {};
  return std::wstring(path.substr(0, slash));
}

std::wstring FileNameOf(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
  const auto without_slash = [](std::wstring_view path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    return path;
  };
  a = without_slash(a);
  b = without_slash(b);
  return !a.empty() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool DeleteFileRetrying(const std::wstring& path) {
  constexpr int kTries = 50;
  constexpr DWORD kPauseMs = 100;
  for (int i = 0; i < kTries; ++i) {
    if (DeleteFileW(path.c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    Sleep(kPauseMs);
  }
  return false;
}

}  // namespace uninstall
