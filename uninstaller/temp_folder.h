#pragma once
// A folder of the starter's own in the user's TEMP, for the copies it runs from there.
#include <string>

namespace uninstall {

class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Removes the folder, which must then be empty; a kept one stays.
  ~TempFolder();

  // Makes a new folder; false when none could be made (GetLastError tells why).
  bool Create();
  // The folder, without a trailing backslash; empty before Create.
  const std::wstring& path() const { return path_; }
  // The folder outlives this owner: the cleanup run removes it.
  void Keep() { path_.clear(); }

 private:
  std::wstring path_;
};

// The user's TEMP folder, without a trailing backslash; empty when the system cannot say.
std::wstring TempRoot();

}  // namespace uninstall
