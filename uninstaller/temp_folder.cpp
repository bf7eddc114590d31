/*
 * Finds the user's TEMP and makes a numbered folder there, whose path the object holds until its
 * destructor removes the folder or Keep lets go of it.
 */
#include "temp_folder.h"

#include <windows.h>

#include <string>

namespace uninstall {

std::wstring TempRoot() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  // A length above MAX_PATH is the buffer size needed, not a path that was written.
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring root(path, length);
  while (root.size() > 3 && root.back() == L'\\') root.pop_back();
  return root;
}

bool TempFolder::Create() {
  const std::wstring root = TempRoot();
  if (root.empty()) return false;
  // A name no other folder has: CreateDirectory fails on one that exists.
  const std::wstring prefix =
      root + L"\\rt-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (unsigned n = 0; n < 1000; ++n) {
    const std::wstring path = prefix + std::to_wstring(n);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = path;
      return true;
    }
    // Only a taken name leads to the next number, from 0 up to 999; another error ends the search
    // at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveDirectoryW(path_.c_str());
}

}  // namespace uninstall
