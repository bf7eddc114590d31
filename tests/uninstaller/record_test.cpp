// The install record and what counts as ours: the record keeps any folder name, an uninstall
// reads from it only the names the installer ships, an entry counts as an install only with the
// record of its very folder, and a file is ours only while it holds what was installed.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "file_hash.h"
#include "files_in_use.h"
#include "ini_file.h"
#include "install_record.h"
#include "installs.h"
#include "temp_folder.h"
#include "win32/unique_handle.h"

namespace {

// Hashes are written as 64 lower-case hex digits. These two belong to the contents "abc" and to an
// empty file, and also serve as well-formed values where no file is read.
const std::wstring kAbcHash = L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::wstring kEmptyHash = L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(FileHash, IsTheContentsSha256) {
  const TestFolder folder;
  TestFolder::Write(folder / L"abc", "abc");
  TestFolder::Write(folder / L"empty", "");
  EXPECT_EQ(uninstall::HashOfFile(folder / L"abc"), kAbcHash);
  EXPECT_EQ(uninstall::HashOfFile(folder / L"empty"), kEmptyHash);
  // A missing file or a folder gives an empty string, which differs from kEmptyHash, so a file
  // that cannot be read is never taken for an empty one.
  EXPECT_EQ(uninstall::HashOfFile(folder / L"missing"), L"");
  EXPECT_EQ(uninstall::HashOfFile(folder.path()), L"");
}

TEST(InstallRecord, KeepsAnyFolderNameAndWhatWasInstalled) {
  const TestFolder folder;
  const std::wstring path = folder / L"install.ini";
  // The name holds '=', brackets and ';', which have a meaning in INI files, besides letters
  // outside ASCII; all must come back unchanged.
  const uninstall::Record written{L"C:\\rt démos ✓\\日本語 = [x] ; y",
                                  true,
                                  {{L"racetest.exe", kAbcHash}, {L"README.txt", kEmptyHash}}};
  ASSERT_TRUE(uninstall::WriteRecord(path, written));
  const std::optional<uninstall::Record> read = uninstall::ReadRecord(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->folder, written.folder);
  EXPECT_TRUE(read->made_mydownloads);
  EXPECT_EQ(read->files, written.files);
  // Names are looked up without regard to case, and a name that is not listed gives an empty hash
  // instead of an error.
  EXPECT_EQ(read->HashOf(L"README.TXT"), kEmptyHash);
  EXPECT_EQ(read->HashOf(L"dirwatch.exe"), L"");

  // Rewritten whole: nothing of the first one is left.
  ASSERT_TRUE(uninstall::WriteRecord(path, {L"C:\\other", false, {}}));
  const std::optional<uninstall::Record> again = uninstall::ReadRecord(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->folder, L"C:\\other");
  EXPECT_FALSE(again->made_mydownloads);
  EXPECT_TRUE(again->files.empty());
}

TEST(InstallRecord, ListsOnlyNamesTheInstallerShipsWithRealHashes) {
  const TestFolder folder;
  const std::wstring path = folder / L"install.ini";
  // Written by hand to hold entries that a record must not pass on: of the six files below only
  // racetest.exe may be read back.
  uninstall::IniText ini;
  ini.Section(L"Install");
  ini.Value(L"Folder", L"C:\\proj");
  ini.Section(L"Files");
  ini.Value(L"racetest.exe", kAbcHash);
  // A good hash does not help a name the installer does not ship.
  ini.Value(L"notes.txt", kAbcHash);
  // A path that climbs out of the install folder is dropped as well, so a record cannot direct an
  // uninstall to files elsewhere.
  ini.Value(L"..\\..\\Windows\\win.ini", kAbcHash);
  ini.Value(L"README.txt", L"not a hash");
  // The right digits in upper case are refused too: the hash must have the very form HashOfFile
  // gives.
  ini.Value(L"LICENSE.txt", L"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  // With 66 characters this is two longer than a SHA-256 in hex, so a correct beginning is not
  // enough.
  ini.Value(L"dirwatch.exe", kAbcHash + L"00");
  ASSERT_TRUE(ini.WriteTo(path));
  const std::optional<uninstall::Record> read = uninstall::ReadRecord(path);
  ASSERT_TRUE(read);
  const std::vector<std::pair<std::wstring, std::wstring>> only{{L"racetest.exe", kAbcHash}};
  EXPECT_EQ(read->files, only);

  // A missing folder makes the whole record unreadable, whereas a bad file entry above is merely
  // left out.
  uninstall::IniText no_folder;
  no_folder.Section(L"Files");
  no_folder.Value(L"racetest.exe", kAbcHash);
  ASSERT_TRUE(no_folder.WriteTo(path));
  EXPECT_FALSE(uninstall::ReadRecord(path));
  EXPECT_FALSE(uninstall::ReadRecord(folder / L"missing.ini"));
}

TEST(InstallRecord, AnEntryIsAnInstallOnlyWithTheRecordOfItsOwnFolder) {
  const TestFolder base;
  const std::wstring folder = base / L"the install folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t short_folder[MAX_PATH + 1] = {};
  GetShortPathNameW(folder.c_str(), short_folder, MAX_PATH + 1);
  const uninstall::Record record{folder, false, {}};
  const uninstall::Record gone{base / L"deleted by hand", false, {}};

  // Both an entry and a record are needed, and they must name the same folder in whatever
  // spelling. This holds for a folder that has gone too, as long as both name it; the parent of
  // the folder does not count.
  const struct {
    std::optional<std::wstring> entry;
    std::optional<uninstall::Record> record;
    bool one_install;
  } cases[] = {
      {folder, record, true},
      {std::wstring(short_folder), record, true},
      {folder + L"\\", record, true},
      {base / L"deleted by hand", gone, true},
      // An entry a user wrote, pointing at another program's folder.
      {std::wstring(L"C:\\otherapp"), record, false},
      {base.path(), record, false},
      {std::wstring(), record, false},
      {std::nullopt, record, false},
      {folder, std::nullopt, false},
      {base / L"deleted by hand", record, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry [" << c.entry.value_or(L"(none)") << "], record ["
                                    << (c.record ? c.record->folder : L"(none)") << "]");
    EXPECT_EQ(uninstall::IsOneInstall(c.entry, c.record), c.one_install);
  }
}

TEST(InstallRecord, AFileIsOursOnlyWhileItHoldsWhatWasInstalledInThatFolder) {
  const TestFolder base;
  const std::wstring folder = base / L"install";
  TestFolder::Write(folder + L"\\README.txt", "abc");
  TestFolder::Write(folder + L"\\LICENSE.txt", "changed by the user");
  TestFolder::Write(folder + L"\\notes.txt", "the user's own");
  // Both files are recorded with the hash of "abc": README.txt still matches it, while LICENSE.txt
  // has been changed since.
  const uninstall::Install install{
      folder,
      base / L"kept",
      {folder, false, {{L"README.txt", kAbcHash}, {L"LICENSE.txt", kAbcHash}}}};
  // Records the same README.txt with the same hash but for another folder, so only the folder can
  // make the difference.
  const uninstall::Install elsewhere{base / L"elsewhere",
                                     base / L"kept",
                                     {base / L"elsewhere", false, {{L"README.txt", kAbcHash}}}};

  EXPECT_TRUE(uninstall::IsOwnFile(&install, folder, L"README.txt"));
  EXPECT_FALSE(uninstall::IsOwnFile(&install, folder, L"LICENSE.txt"));
  EXPECT_FALSE(uninstall::IsOwnFile(&install, folder, L"racetest.exe"));
  EXPECT_FALSE(uninstall::IsOwnFile(&elsewhere, folder, L"README.txt"));
  // With no install known, no file is ours, even one whose content would match.
  EXPECT_FALSE(uninstall::IsOwnFile(nullptr, folder, L"README.txt"));

  // The user's notes.txt is no name of ours, and racetest.exe is not there: neither is foreign.
  using Names = std::vector<std::wstring>;
  // Foreign are files present under a shipped name that are not ours. Under this install
  // README.txt is ours, so only LICENSE.txt is left.
  EXPECT_EQ(uninstall::ForeignFiles(folder, &install), Names{L"LICENSE.txt"});
  // README.txt joins the list here because this install does not cover the folder. The order of
  // the names is compared too.
  EXPECT_EQ(uninstall::ForeignFiles(folder, &elsewhere), (Names{L"README.txt", L"LICENSE.txt"}));
  EXPECT_EQ(uninstall::ForeignFiles(folder, nullptr), (Names{L"README.txt", L"LICENSE.txt"}));
  // A folder that was never created gives an empty list.
  EXPECT_EQ(uninstall::ForeignFiles(base / L"empty", nullptr), Names{});
}

TEST(FilesInUse, AreThoseARunningProgramHoldsNotReadOnlyOnes) {
  const TestFolder folder;
  TestFolder::Write(folder / L"held.exe", "x");
  TestFolder::Write(folder / L"read-only.exe", "x");
  TestFolder::Write(folder / L"free.exe", "x");
  // A read-only file also refuses to be opened for writing, but no program holds it, so the two
  // refusals must be told apart.
  SetFileAttributesW((folder / L"read-only.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  // As the system holds a running exe: readers welcome, no writer.
  const win32::UniqueFile held(CreateFileW((folder / L"held.exe").c_str(), GENERIC_READ,
                                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  // The missing file must not be reported either: what is not there cannot be in use.
  const std::vector<std::wstring> busy = uninstall::FilesInUse(
      folder.path(), {L"held.exe", L"read-only.exe", L"free.exe", L"missing.exe"});
  EXPECT_EQ(busy, std::vector<std::wstring>{L"held.exe"});
}

}  // namespace
