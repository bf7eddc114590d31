/*
 * Gives tests uniquely named scratch directories and grows files by eight bytes per call; setup
 * and write failures throw, cleanup failures do not.
 */
#include "temp_dir.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace test {

TempDir::TempDir() {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  // A result above MAX_PATH is the size needed, not a length copied, so base holds no usable path.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathA failed");
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(base) + "cnotifcl-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    // A name left by an earlier process with the same id only moves on to the next counter value.
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("CreateDirectoryA failed");
  }
}

TempDir::~TempDir() {
  // With an error code, a file still held open leaves the directory behind instead of throwing
  // from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void AppendTo(const std::string& file) {
  // Append access without general write access puts the bytes at the end, with no seek.
  HANDLE handle = CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileA failed: " + file);
  const char bytes[] = "change\r\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(handle, bytes, sizeof bytes - 1, &written, nullptr);
  // Closed before the check, so the throw leaks no handle.
  CloseHandle(handle);
  if (!ok || written != sizeof bytes - 1) throw std::runtime_error("WriteFile failed: " + file);
}

}  // namespace test
