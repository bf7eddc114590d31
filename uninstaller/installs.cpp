/*
 * Decides what is ours by comparing the registry entry, the record in the kept folder and the
 * files on disk. FindInstall joins entry and record into an Install, which IsOwnFile and
 * ForeignFiles use to tell installed files from others. CountsAsMade and OtherInstallLeft go over
 * the places from AllPlaces, the first looking for genuine installs, the second for mere traces.
 */
#include "installs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "file_hash.h"
#include "folders.h"
#include "install_entry.h"
#include "paths.h"
#include "product.h"

namespace uninstall {
namespace {

std::optional<Record> RecordOf(const Product& product, Scope scope) {
  const std::wstring kept = KeptFolder(product, scope);
  if (kept.empty()) return std::nullopt;
  return ReadRecord(kept + L"\\" + kRecordName);
}

struct Where {
  Product product;
  Scope scope;
};

// Every install of ours there may be: both products, both scopes.
std::vector<Where> AllPlaces() {
  return {{OwnProduct(), Scope::kMachine},
          {OwnProduct(), Scope::kUser},
          {OtherProduct(), Scope::kMachine},
          {OtherProduct(), Scope::kUser}};
}

bool IsSame(const Where& where, const Product& product, Scope scope) {
  return where.scope == scope && SameName(where.product.name, product.name);
}

}  // namespace

bool IsOneInstall(const std::optional<std::wstring>& entry_folder,
                  const std::optional<Record>& record) {
  // The tests before SameFolder keep record->folder from being read without a record, and turn
  // down an entry that has no InstallLocation.
  return entry_folder && record && !entry_folder->empty() &&
         SameFolder(*entry_folder, record->folder);
}

std::optional<Install> FindInstall(const Product& product, Scope scope) {
  std::optional<Record> record = RecordOf(product, scope);
  if (!IsOneInstall(EntryFolder(product, scope), record)) return std::nullopt;
  // The move comes last: braces are evaluated left to right, so folder is copied before the record
  // is moved from.
  return Install{record->folder, KeptFolder(product, scope), std::move(*record)};
}

bool IsOwnFile(const Install* install, const std::wstring& folder, const std::wstring& name) {
  if (install == nullptr || !SameFolder(install->folder, folder)) return false;
  const std::wstring recorded = install->record.HashOf(name);
  // HashOfFile gives an empty string for a file it cannot read; without the first test that would
  // equal a missing hash and make the file ours.
  return !recorded.empty() && HashOfFile(folder + L"\\" + name) == recorded;
}

std::vector<std::wstring> ForeignFiles(const std::wstring& folder, const Install* install) {
  std::vector<std::wstring> foreign;
  for (const wchar_t* name : kShippedFiles) {
    if (Exists(folder + L"\\" + name) && !IsOwnFile(install, folder, name)) {
      foreign.emplace_back(name);
    }
  }
  return foreign;
}

bool CountsAsMade(MyDownloads choice) {
  if (choice == MyDownloads::kMade) return true;
  // Only kWanted goes on from here, and only while the folder is there.
  if (choice == MyDownloads::kNotWanted || !IsFolder(kMyDownloads)) return false;
  // This install's own record from before counts only as long as it is genuine: an upgrade
  // keeps the mark of the first install.
  const auto places = AllPlaces();
  return std::any_of(places.begin(), places.end(), [](const Where& where) {
    const std::optional<Install> install = FindInstall(where.product, where.scope);
    return install && install->record.made_mydownloads;
  });
}

bool OtherInstallLeft(const Product& product, Scope scope) {
  const auto places = AllPlaces();
  return std::any_of(places.begin(), places.end(), [&](const Where& where) {
    // Half an install is enough here, unlike in FindInstall: an entry without a record, or a
    // record without an entry, counts as left.
    return !IsSame(where, product, scope) &&
           (EntryFolder(where.product, where.scope) || RecordOf(where.product, where.scope));
  });
}

}  // namespace uninstall
