#include "win32/exe_folder.h"

#include <windows.h>

#include <string>

namespace win32 {

std::string ExeFolder() {
  // A path may be longer than MAX_PATH; the call truncates silently, so grow until it fits.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const auto size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of("\\/") + 1);
  return path;
}

}  // namespace win32
