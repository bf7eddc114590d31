#include "win32/exe_folder.h"

#include <windows.h>

#include <string>
#include <type_traits>

namespace win32 {

namespace {

// The running exe's path, empty when the system cannot say. A path may be longer than
// MAX_PATH; the call truncates silently, so grow until it fits.
template <typename Char>
std::basic_string<Char> ModuleFileName() {
  std::basic_string<Char> path(MAX_PATH, Char{});
  for (;;) {
    const auto size = static_cast<DWORD>(path.size());
    DWORD length = 0;
    if constexpr (std::is_same_v<Char, wchar_t>) {
      length = GetModuleFileNameW(nullptr, path.data(), size);
    } else {
      length = GetModuleFileNameA(nullptr, path.data(), size);
    }
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string ExeFolder() {
  std::string path = ModuleFileName<char>();
  if (path.empty()) return path;
  path.erase(path.find_last_of("\\/") + 1);
  return path;
}

std::wstring ExePath() { return ModuleFileName<wchar_t>(); }

}  // namespace win32
