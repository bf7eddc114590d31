#pragma once
// The copy of the uninstaller that removes the uninstaller's own file once it has ended (a
// running exe cannot delete itself on Windows), made so that nothing can change it before it
// runs. For an uninstall for all users, which runs elevated, it lives in a folder of its own in
// <Windows>\Temp that only SYSTEM and the Administrators can open; for one user, in the user's
// TEMP. Either way the copy is held open from the moment it is written, so nothing can write,
// rename or delete it or its folder, and it is checked to be this exe before it is started.
#include <string>

#include "win32/unique_handle.h"

namespace uninstall {

// Makes a folder rt-uninstall-<pid>-<n> in root, new (one that is there already is never
// used); protected: with a DACL of its own that lets in only SYSTEM and the Administrators.
// Empty when none could be made (GetLastError tells why).
std::wstring MakeOwnFolder(const std::wstring& root, bool protect);

// Whether path is a file or folder directly in root whose name is one MakeOwnFolder gives.
bool IsInOwnFolder(const std::wstring& path, const std::wstring& root);

class CleanupCopy {
 public:
  CleanupCopy() = default;
  CleanupCopy(const CleanupCopy&) = delete;
  CleanupCopy& operator=(const CleanupCopy&) = delete;
  // A copy that was not kept is removed with its folder.
  ~CleanupCopy();

  // Makes the folder in root and the copy of source in it, holds both, and checks the copy's
  // content against source_hash. False when any step fails: what is made goes again, and
  // problem() says why.
  bool Make(const std::wstring& root, bool protect, const std::wstring& source,
            const std::wstring& source_hash);

  const std::wstring& path() const { return path_; }
  const std::wstring& problem() const { return problem_; }

  // The copy runs: it and its folder stay, still held until this process ends.
  void Keep() { kept_ = true; }

 private:
  void Fail(const std::wstring& problem);

  std::wstring folder_;
  std::wstring path_;
  std::wstring problem_;
  win32::UniqueFile folder_handle_;
  win32::UniqueFile file_handle_;
  bool kept_ = false;
};

}  // namespace uninstall
