// Install folders: which ones an install cannot use and why, the one normal spelling that is
// stored, and folder identity, by which an uninstaller started by another spelling of its
// folder still knows its install.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "folders.h"
#include "temp_folder.h"

namespace {

using uninstall::FolderProblem;

// Gives the 8.3 form of an existing path. Where the volume keeps no short names the path comes
// back unchanged.
std::wstring ShortPath(const std::wstring& path) {
  wchar_t short_path[MAX_PATH + 1] = {};
  const DWORD length = GetShortPathNameW(path.c_str(), short_path, MAX_PATH + 1);
  return std::wstring(short_path, length);
}

// A drive letter no drive has.
std::wstring MissingDrive() {
  for (wchar_t letter = L'Y'; letter > L'D'; --letter) {
    std::wstring root = std::wstring(1, letter) + L":\\";
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  // Y down to E are tried; if each of them is in use the result is empty, which the caller must
  // check before building a path on it.
  return {};
}

TEST(InstallFolder, TheNormalFormIsFullWithLongNamesAndNoDotsOrDoubledSeparators) {
  const TestFolder base;
  const std::wstring long_folder = base / L"a long folder name";
  ASSERT_TRUE(CreateDirectoryW(long_folder.c_str(), nullptr));
  const std::wstring short_folder = ShortPath(long_folder);
  // Without a differing short name the cases below that start from short_folder would prove
  // nothing.
  ASSERT_NE(short_folder, long_folder) << "the file system gives no short names";

  // Only the long folder is created, so the other cases show that a path need not exist to have a
  // normal form. A drive root keeps its backslash, since "C:" alone means the current folder of
  // that drive.
  const struct {
    std::wstring given;
    std::wstring normal;
  } cases[] = {
      {base / L"a\\..\\dots", base / L"dots"},
      {base / L"dbl\\\\sep", base / L"dbl\\sep"},
      {base / L"trailing\\", base / L"trailing"},
      {base / L".\\here\\.", base / L"here"},
      {short_folder, long_folder},
      // The part that exists gets its long names; the rest stays as given.
      {short_folder + L"\\not yet", long_folder + L"\\not yet"},
      {L"C:\\", L"C:\\"},
      {L"C:\\no such folder\\below", L"C:\\no such folder\\below"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "given: [" << c.given << "]");
    EXPECT_EQ(uninstall::NormalFolder(c.given), c.normal);
    const uninstall::FolderCheck check = uninstall::CheckInstallFolder(c.given);
    // Having a normal form does not make a folder usable: "C:\\" has one but is refused as a drive
    // root, so the folder is compared only when the check accepts it.
    if (check.problem == FolderProblem::kNone) {
      EXPECT_EQ(check.folder, c.normal);
    }
  }
}

TEST(InstallFolder, AFolderThatCannotHoldAnInstallIsRefusedWithItsReason) {
  const TestFolder base;
  TestFolder::Write(base / L"a file", "not a folder");
  const std::wstring missing_drive = MissingDrive();
  ASSERT_FALSE(missing_drive.empty());

  // "\\Tools" depends on the current drive and "C:Tools" on the current folder of drive C, so
  // neither is a full path. "C:\\Tools\\.." is a drive root only once the dots are resolved. For
  // kTooLong, a base of 40 characters gets a name of 260 - 40 - 10 = 210, which with the separator
  // makes 251: a folder is refused before its path reaches MAX_PATH.
  const struct {
    std::wstring given;
    FolderProblem problem;
  } cases[] = {
      {L"", FolderProblem::kNotFullPath},
      {L"rt demos", FolderProblem::kNotFullPath},
      {L"Tools\\rt demos", FolderProblem::kNotFullPath},
      {L"\\Tools\\rt demos", FolderProblem::kNotFullPath},
      {L"C:Tools", FolderProblem::kNotFullPath},
      {L"\\\\?\\C:\\Tools", FolderProblem::kNotFullPath},
      {L"\\\\.\\C:\\Tools", FolderProblem::kNotFullPath},
      // A device name is no folder, wherever it is.
      {base / L"CON", FolderProblem::kNotFullPath},
      {L"C:/Tools/rt demos", FolderProblem::kForwardSlashes},
      {base.path() + L"/mixed", FolderProblem::kForwardSlashes},
      {L"C:\\", FolderProblem::kDriveRoot},
      {L"C:\\Tools\\..", FolderProblem::kDriveRoot},
      {missing_drive + L"Tools", FolderProblem::kNoSuchDrive},
      {L"\\\\no-such-server\\share\\rt demos", FolderProblem::kUnreachable},
      {base / L"a file", FolderProblem::kIsFile},
      {base / L"a file\\below", FolderProblem::kIsFile},
      {base / std::wstring(MAX_PATH - base.path().size() - 10, L'x'), FolderProblem::kTooLong},
      {base / L"new folder", FolderProblem::kNone},
      {base.path(), FolderProblem::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "given: [" << c.given << "]");
    const uninstall::FolderCheck check = uninstall::CheckInstallFolder(c.given);
    EXPECT_EQ(static_cast<int>(check.problem), static_cast<int>(c.problem));
    // An accepted folder comes with its path and no problem text, a refused one with a text and no
    // path.
    EXPECT_EQ(check.folder.empty(), c.problem != FolderProblem::kNone);
    EXPECT_EQ(uninstall::ProblemText(check.problem).empty(), c.problem == FolderProblem::kNone);
  }
}

TEST(InstallFolder, OneFolderUnderEverySpellingAndNeverTwo) {
  const TestFolder base;
  const std::wstring folder = base / L"Program Files Like";
  // This name begins with the whole of the first, so a comparison of prefixes alone would wrongly
  // take the two for one.
  const std::wstring other = base / L"Program Files Like 2";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
  std::wstring upper = folder;
  // Converts in place by length, and changes the letters of the whole path, not just of the last
  // folder.
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));

  // An empty path matches nothing, not even another empty one, so two absent values are never
  // taken for the same folder.
  const struct {
    std::wstring a, b;
    bool same;
  } cases[] = {
      {folder, folder, true},
      {folder, ShortPath(folder), true},
      {folder, upper, true},
      {folder, folder + L"\\", true},
      {folder, base / L"x\\..\\Program Files Like", true},
      {folder, other, false},
      // One that is there is never one that has gone, whatever their names.
      {folder, base / L"gone", false},
      // Two that have gone (an install folder deleted by hand): the same normal form.
      {base / L"gone", base / L"x\\..\\GONE\\", true},
      {base / L"gone", base / L"gone 2", false},
      {folder, L"", false},
      {L"", L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << "] and [" << c.b << "]");
    EXPECT_EQ(uninstall::SameFolder(c.a, c.b), c.same);
    // Swapped as well, because the answer must not depend on which of the two exists or is spelled
    // normally.
    EXPECT_EQ(uninstall::SameFolder(c.b, c.a), c.same);
  }
}

}  // namespace
