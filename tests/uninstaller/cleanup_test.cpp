// The cleanup copy and its check: the copy, once made, can be neither written, renamed nor
// deleted, nor can its folder; a copy that is not this exe never runs; the folder for all users
// lets in only SYSTEM and the Administrators; and the cleanup acts only for the uninstaller that
// started it.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "cleanup.h"
#include "cleanup_copy.h"
#include "file_hash.h"
#include "temp_folder.h"
#include "win32/exe_folder.h"
#include "win32/unique_handle.h"

namespace {

using uninstall::StarterCheck;

// The helper program is expected in the same folder as the running test.
std::wstring ChildExe() {
  const std::wstring self = win32::ExePath();
  return self.substr(0, self.find_last_of(L'\\')) + L"\\starter_check_child.exe";
}

DWORD RunAndWait(const std::wstring& exe, const std::wstring& arguments) {
  // CreateProcessW may write into the command line, so it gets a buffer of its own; the quoted exe
  // path in front becomes the child's first argument.
  std::wstring command_line = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    ADD_FAILURE() << "cannot start " << exe << ": error " << GetLastError();
    return 1000;
  }
  const win32::UniqueKernelHandle process(started.hProcess);
  const win32::UniqueKernelHandle thread(started.hThread);
  // 1000 is returned when the program cannot be started or its exit code cannot be read. After a
  // timeout the expectation has already failed, and the code read is STILL_ACTIVE (259).
  DWORD code = 1000;
  EXPECT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  GetExitCodeProcess(process.get(), &code);
  return code;
}

TEST(CleanupCopy, OnceMadeNothingCanWriteRenameOrDeleteItOrItsFolder) {
  const TestFolder root;
  const std::wstring source = ChildExe();
  {
    // The inner block ends the life of the copy before the search below, which then sees what its
    // destructor left behind.
    uninstall::CleanupCopy copy;
    ASSERT_TRUE(copy.Make(root.path(), false, source, uninstall::HashOfFile(source)))
        << copy.problem();
    const std::wstring path = copy.path();
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    EXPECT_TRUE(uninstall::IsInOwnFolder(path, root.path()));
    // Hashing opens the file for reading, so this also shows that the held copy can still be read
    // while the attempts below to change it fail.
    EXPECT_EQ(uninstall::HashOfFile(path), uninstall::HashOfFile(source));
    // What a program watching TEMP would try.
    EXPECT_FALSE(CopyFileW(source.c_str(), path.c_str(), FALSE));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), (folder + L"\\moved.exe").c_str()));
    // Renaming the folder would move the copy away from its known path without touching the file
    // itself.
    EXPECT_FALSE(MoveFileW(folder.c_str(), (folder + L"-moved").c_str()));
    // It shares reading, writing and deleting, so a refusal cannot come from this call's own share
    // mode being too narrow.
    const win32::UniqueFile writer(CreateFileW(
        path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    // Not kept: it goes with its folder.
  }
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW((root / L"rt-uninstall-*").c_str(), &found);
  // The search must find nothing; found.cFileName is filled in only when it does, and then names
  // the leftover.
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST(CleanupCopy, ACopyThatIsNotThisExeIsRemovedAndNeverStarts) {
  const TestFolder root;
  const std::wstring source = ChildExe();
  // The copy object lives until the end of the test, so the checks below show that Make itself
  // cleans up after a mismatch, without help from the destructor.
  uninstall::CleanupCopy copy;
  // As if another program had written into the copy before it was held.
  EXPECT_FALSE(copy.Make(root.path(), false, source, std::wstring(64, L'0')));
  EXPECT_NE(copy.problem().find(L"was changed"), std::wstring::npos) << copy.problem();
  EXPECT_EQ(copy.path(), L"");
  // RemoveDirectoryW removes only an empty folder, so this one call shows that neither the copy
  // nor its folder is left in the root.
  EXPECT_TRUE(RemoveDirectoryW(root.path().c_str())) << "the copy or its folder was left";
  CreateDirectoryW(root.path().c_str(), nullptr);
}

TEST(CleanupCopy, ATempFolderThatCannotBeWrittenIsNamed) {
  const TestFolder base;
  uninstall::CleanupCopy copy;
  // This folder is never created, so Make fails for want of a place to copy to, though the source
  // and its hash are good.
  const std::wstring missing = base / L"no such temp";
  EXPECT_FALSE(copy.Make(missing, false, ChildExe(), uninstall::HashOfFile(ChildExe())));
  EXPECT_NE(copy.problem().find(missing + L" (TEMP)"), std::wstring::npos) << copy.problem();
}

TEST(CleanupCopy, AFolderMadeInAdvanceIsNeverTaken) {
  const TestFolder root;
  // The first name MakeOwnFolder would try. For process 42 it is rt-uninstall-42-0; as that is
  // taken, the folder made must be rt-uninstall-42-1, and the existing one is not reused even
  // though it is empty.
  const std::wstring squatted =
      root / (L"rt-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L"-0");
  ASSERT_TRUE(CreateDirectoryW(squatted.c_str(), nullptr));
  const std::wstring made = uninstall::MakeOwnFolder(root.path(), false);
  EXPECT_EQ(made, root / (L"rt-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L"-1"));
  RemoveDirectoryW(made.c_str());
}

// The SIDs the folder's DACL grants anything to, as SDDL strings.
std::vector<std::wstring> GrantedTo(const std::wstring& folder, std::wstring* owner) {
  PSID owner_sid = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<std::wstring> sids;
  // On success owner_sid and dacl point into the descriptor, so neither has memory of its own to
  // free.
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_sid,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot read the security of " << folder;
    return sids;
  }
  const auto text = [](PSID sid) {
    LPWSTR string = nullptr;
    std::wstring result;
    // The string is allocated by the system and freed with LocalFree, which accepts the null left
    // by a failed conversion.
    if (ConvertSidToStringSidW(sid, &string)) result = string;
    LocalFree(string);
    return result;
  };
  *owner = text(owner_sid);
  // A null DACL grants everything, while an empty one grants nothing. A fatal assertion cannot be
  // used in a function that returns a value, so the loop has to test for null again.
  EXPECT_NE(dacl, nullptr) << "no DACL: everyone may do anything";
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    // Only plain allow entries count. The SID is stored inside the entry itself, starting at
    // SidStart, so the address of that field is the SID.
    if (GetAce(dacl, i, &ace) &&
        static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      sids.push_back(text(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
    }
  }
  // Freed only now, after the owner and the entries have been turned into strings, because they
  // lie within it.
  LocalFree(descriptor);
  return sids;
}

TEST(CleanupCopy, TheFolderForAllUsersLetsInOnlySystemAndTheAdministrators) {
  const TestFolder root;
  const std::wstring folder = uninstall::MakeOwnFolder(root.path(), true);
  ASSERT_FALSE(folder.empty());
  std::wstring owner;
  const std::vector<std::wstring> granted = GrantedTo(folder, &owner);
  // With an empty list the loop below would check nothing and the test would pass.
  EXPECT_FALSE(granted.empty());
  for (const std::wstring& sid : granted) {
    SCOPED_TRACE(testing::Message() << "access for " << sid);
    // SYSTEM, the Administrators; Wine shows the Administrators' access as the owner's.
    EXPECT_TRUE(sid == L"S-1-5-18" || sid == L"S-1-5-32-544" || sid == owner);
    // Never Everyone, the Users or the Authenticated Users.
    EXPECT_NE(sid, L"S-1-1-0");
    // Needed besides the check above, which would let one of these wide groups through if it
    // happened to own the folder.
    EXPECT_NE(sid, L"S-1-5-32-545");
    EXPECT_NE(sid, L"S-1-5-11");
  }
  RemoveDirectoryW(folder.c_str());
}

TEST(CleanupCopy, OnlyItsOwnFoldersDirectlyInTempAreItsToRemove) {
  const std::wstring temp = L"C:\\Windows\\Temp";
  // The accepted form is the temp folder, one folder named rt-uninstall-number-number in any
  // letter case, then a file name. Refused are the folder without a file, a missing second number,
  // letters or nothing in place of the first, a level too deep, and the right name outside temp.
  const struct {
    std::wstring path;
    bool own;
  } cases[] = {
      {temp + L"\\rt-uninstall-12-0\\Uninstall.exe", true},
      {temp + L"\\RT-UNINSTALL-12-345\\Uninstall.exe", true},
      {temp + L"\\rt-uninstall-12-0", false},
      {temp + L"\\rt-uninstall-12\\Uninstall.exe", false},
      {temp + L"\\rt-uninstall-x-0\\Uninstall.exe", false},
      {temp + L"\\rt-uninstall--0\\Uninstall.exe", false},
      {temp + L"\\deeper\\rt-uninstall-12-0\\Uninstall.exe", false},
      {L"C:\\target\\work-Uninstall.exe", false},
      {L"C:\\rt-uninstall-12-0\\Uninstall.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path);
    EXPECT_EQ(uninstall::IsInOwnFolder(c.path, temp), c.own);
  }
  // With no temp folder to compare with, even a path of the right form is refused.
  EXPECT_FALSE(uninstall::IsInOwnFolder(temp + L"\\rt-uninstall-12-0\\Uninstall.exe", L""));
}

TEST(CleanupStarter, ANonProcessHandleOrAProcessThatIsNotTheParentIsNoStarter) {
  // An event is a valid kernel handle of the wrong kind, so it shows that more is checked than
  // whether the handle is open.
  const win32::UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // This is the content of the test program itself, so the refusal of GetCurrentProcess() below
  // cannot be put down to differing content.
  const std::wstring hash = uninstall::HashOfFile(win32::ExePath());
  EXPECT_EQ(uninstall::CheckStarter(nullptr, hash).check, StarterCheck::kNotAProcess);
  EXPECT_EQ(uninstall::CheckStarter(event.get(), hash).check, StarterCheck::kNotAProcess);
  EXPECT_EQ(uninstall::CheckStarter(reinterpret_cast<HANDLE>(0x8), hash).check,
            StarterCheck::kNotAProcess);
  // This process itself, and a child of it.
  EXPECT_EQ(uninstall::CheckStarter(GetCurrentProcess(), hash).check, StarterCheck::kNotParent);
  const std::wstring child = ChildExe();
  std::wstring command_line = L"\"" + child + L"\" wait";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Started suspended, the child never runs its code and so cannot exit before it is checked.
  ASSERT_TRUE(CreateProcessW(child.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                             CREATE_SUSPENDED, nullptr, nullptr, &startup, &started));
  const win32::UniqueKernelHandle process(started.hProcess);
  const win32::UniqueKernelHandle thread(started.hThread);
  // The relation holds in one direction only: this process is the child's parent, not the other
  // way round.
  EXPECT_EQ(uninstall::CheckStarter(process.get(), hash).check, StarterCheck::kNotParent);
  TerminateProcess(process.get(), 0);
  // TerminateProcess only begins the ending, so the wait lets the child be gone before the test
  // goes on.
  WaitForSingleObject(process.get(), 10000);
}

TEST(CleanupStarter, IsOnlyTheParentUninstallExeWithTheCleanupsOwnContent) {
  const TestFolder folder;
  const std::wstring child = ChildExe();
  // The checker is the same helper program under the uninstaller's name, so an unchanged starter
  // has exactly its content.
  const std::wstring checker = folder / L"cleanup\\Uninstall.exe";
  CreateDirectoryW((folder / L"cleanup").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(child.c_str(), checker.c_str(), FALSE));

  const struct {
    const wchar_t* starter_name;
    bool same_content;
    bool by_short_path;
    StarterCheck expected;
  } cases[] = {
      {L"Uninstall.exe", true, false, StarterCheck::kOurs},
      {L"UNINSTALL.EXE", true, false, StarterCheck::kOurs},
      // Started by its 8.3 name, which is another name.
      {L"Uninstall.exe", true, true, StarterCheck::kOurs},
      // One byte more: another program under the same name.
      {L"Uninstall.exe", false, false, StarterCheck::kNotOurUninstaller},
      {L"work-Uninstall.exe", true, false, StarterCheck::kNotOurUninstaller},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "starter " << c.starter_name << (c.same_content ? "" : ", other content"));
    // Each case gets a folder of its own, as Uninstall.exe and UNINSTALL.EXE would be one file in
    // a shared folder.
    const std::wstring starter_folder = folder / (L"starter" + std::to_wstring(n++));
    const std::wstring starter = starter_folder + L"\\" + c.starter_name;
    CreateDirectoryW(starter_folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(child.c_str(), starter.c_str(), FALSE));
    if (!c.same_content) {
      // With FILE_APPEND_DATA alone the write goes to the end, so the file keeps its content and
      // grows by one byte.
      const HANDLE file =
          CreateFileW(starter.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, "x", 1, &written, nullptr);
      CloseHandle(file);
    }
    std::wstring run = starter;
    if (c.by_short_path) {
      wchar_t short_path[MAX_PATH + 1] = {};
      GetShortPathNameW(starter.c_str(), short_path, MAX_PATH + 1);
      run = short_path;
      // A volume without short names gives the same path back, and the case would then repeat the
      // first one unnoticed.
      ASSERT_NE(run, starter) << "no 8.3 name";
    }
    // The starter is told to start the checker, and its exit code is compared with the number of
    // the expected StarterCheck, so the verdict has to come back through both processes.
    EXPECT_EQ(RunAndWait(run, L"start \"" + checker + L"\""), static_cast<DWORD>(c.expected));
  }
}

}  // namespace
