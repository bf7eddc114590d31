/*
 * Gives a test its own directory and ways to grow files in it. AppendTo opens, writes and closes
 * in one call and throws on failure, while OpenForAppend and Append split those steps so that a
 * caller can write repeatedly through one handle and check the results itself.
 */
#include "windriver/files.h"

#include <filesystem>
#include <string>

#include "windriver/error.h"

namespace windriver {

TempDir::TempDir(const std::string& prefix) {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) FailCall("GetTempPathA");
  // Shared by every TempDir in the process, so directories with the same prefix still get
  // different numbers.
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(base) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    // A name already taken, perhaps left by an earlier process with the same id, just moves on to
    // the next number; other errors would repeat, so they throw.
    if (GetLastError() != ERROR_ALREADY_EXISTS) FailCall("CreateDirectoryA " + path_);
  }
}

// remove_all reports a failure in the code; it throws only when memory runs out.
TempDir::~TempDir() {  // NOLINT(bugprone-exception-escape)
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void AppendTo(const std::string& file) {
  const HANDLE opened =
      CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) FailCall("CreateFileA " + file);
  const win32::UniqueFile handle(opened);
  const char bytes[] = "change\r\n";
  DWORD written = 0;
  // The size leaves out the string's closing zero: 8 bytes are written.
  if (!WriteFile(handle.get(), bytes, sizeof bytes - 1, &written, nullptr)) {
    FailCall("WriteFile " + file);
  }
  if (written != sizeof bytes - 1) throw Error("WriteFile " + file + ": short write");
}

win32::UniqueFile OpenForAppend(const std::string& path) {
  // Sharing delete access lets others rename or remove the file while this handle is open.
  return win32::UniqueFile(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool Append(HANDLE file, DWORD count) {
  static const char kBytes[64] = "0123456789abcdef0123456789abcdef0123456789abcdef012345678";
  DWORD written = 0;
  // A count of 100 is cut to the 64 bytes of kBytes; a count of 0 writes nothing and so gives
  // false.
  return WriteFile(file, kBytes, count < sizeof kBytes ? count : sizeof kBytes, &written,
                   nullptr) != 0 &&
         written > 0;
}

}  // namespace windriver
