/*
 * Tries to open each named file for writing with no sharing, and collects the names refused
 * because another handle is in the way. Nothing is written.
 */
#include "files_in_use.h"

#include <windows.h>

#include <string>
#include <vector>

#include "win32/unique_handle.h"

namespace uninstall {

std::vector<std::wstring> FilesInUse(const std::wstring& folder,
                                     const std::vector<std::wstring>& names) {
  std::vector<std::wstring> busy;
  for (const std::wstring& name : names) {
    std::wstring path = folder;
    path += L"\\";
    path += name;
    const win32::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Read at once, before another call can change it. A missing file gives a different error and
    // is not listed.
    const DWORD error = GetLastError();
    if (!file && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)) {
      busy.push_back(name);
    }
  }
  return busy;
}

}  // namespace uninstall
