/*
 * Turns a Record into an INI file with two sections and back. WriteRecord writes what it is given;
 * the checking is done in ReadRecord, where a missing folder voids the whole record but a bad hash
 * costs only its own file.
 */
#include "install_record.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ini_file.h"
#include "paths.h"
#include "product.h"

namespace uninstall {
namespace {

constexpr wchar_t kInstall[] = L"Install";
constexpr wchar_t kFiles[] = L"Files";

bool IsHash(const std::wstring& text) {
  // Upper-case digits fail: hashes are compared as text, and HashOfOpenFile writes lower case.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](wchar_t c) {
           return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
         });
}

}  // namespace

std::wstring Record::HashOf(const std::wstring& name) const {
  for (const auto& [file, hash] : files) {
    if (SameName(file, name)) return hash;
  }
  return {};
}

std::optional<Record> ReadRecord(const std::wstring& path) {
  if (!Exists(path)) return std::nullopt;
  Record record;
  record.folder = ReadIniValue(path, kInstall, L"Folder");
  if (record.folder.empty()) return std::nullopt;
  // Anything but 1, a missing value included, means false.
  record.made_mydownloads = ReadIniValue(path, kInstall, L"MadeMyDownloads") == L"1";
  // Only the names this build ships are looked up: whatever else a record lists is never read.
  for (const wchar_t* name : kShippedFiles) {
    std::wstring hash = ReadIniValue(path, kFiles, name);
    // For a name left out here HashOf gives an empty string, so IsOwnFile does not take the file
    // as installed.
    if (IsHash(hash)) record.files.emplace_back(name, std::move(hash));
  }
  return record;
}

bool WriteRecord(const std::wstring& path, const Record& record) {
  IniText ini;
  ini.Section(kInstall);
  ini.Value(L"Folder", record.folder);
  ini.Value(L"MadeMyDownloads", record.made_mydownloads ? L"1" : L"0");
  ini.Section(kFiles);
  for (const auto& [name, hash] : record.files) ini.Value(name, hash);
  return ini.WriteTo(path);
}

}  // namespace uninstall
