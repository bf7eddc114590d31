#pragma once
// The files a test changes under a watching program, and a directory of its own to do it in.
#include <windows.h>

#include <string>

#include "win32/unique_handle.h"

namespace windriver {

// A fresh directory under the system's temporary path, removed with everything in it.
class TempDir {
 public:
  // Named prefix-<process id>-<n>; throws Error when it cannot be made.
  explicit TempDir(const std::string& prefix = "windriver");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Appends a few bytes to file (made when missing), opened and closed again: a change of its
// size. Throws Error on failure.
void AppendTo(const std::string& file);

// Opens path (made when missing) for appending, sharing everything; empty on failure.
win32::UniqueFile OpenForAppend(const std::string& path);

// Appends count bytes (at most 64) to an open file; false when nothing was written.
bool Append(HANDLE file, DWORD count = 16);

}  // namespace windriver
