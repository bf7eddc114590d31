#pragma once
// The install record: what an install put where, written by the installer (through this exe's
// helper run) into the kept folder, which for all users only administrators can write to. An
// uninstall removes nothing it does not list.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uninstall {

// The record's name in the kept folder.
inline constexpr wchar_t kRecordName[] = L"install.ini";

struct Record {
  std::wstring folder;            // the install folder, in its normal form
  bool made_mydownloads = false;  // this install counts as having made c:\mydownloads
  // Each installed file's name and content hash; only names the installer ships.
  std::vector<std::pair<std::wstring, std::wstring>> files;

  // The recorded hash of the file name, or empty.
  std::wstring HashOf(const std::wstring& name) const;
};

// The record in this file: nothing when there is none or it names no folder. A name it lists
// that the installer does not ship, or a hash that is none, is left out.
std::optional<Record> ReadRecord(const std::wstring& path);

// Writes the record anew; false when it cannot (GetLastError tells why).
bool WriteRecord(const std::wstring& path, const Record& record);

}  // namespace uninstall
