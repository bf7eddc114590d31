// What the starter passes on to the uninstaller, read the way the uninstaller reads its own
// command line, and where it finds the uninstaller of an install.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "command_line.h"
#include "install_entry.h"

namespace {

struct ArgumentsCase {
  const wchar_t* given;
  const wchar_t* passed_on;
  bool silent;
};

// The user's arguments, as the uninstaller gets them, and whether it then runs silently.
const ArgumentsCase kArgumentsCases[] = {
    {L"", L"", false},
    {L"/S", L"/S", true},
    {L"  /S  ", L"/S", true},
    // A folder given with _?= takes the rest of the line; the starter gives its own.
    {L"/S _?=C:\\Program Files (x86)\\rt demos", L"/S", true},
    {L"_?=C:\\rt demos", L"", false},
    {L"/S _?=C:\\a _?=C:\\b", L"/S", true},
    // /D= ends the switches and would take the starter's own _?= with it.
    {L"/S /D=C:\\Tools\\rt demos", L"/S", true},
    {L"/D=C:\\x /S", L"", false},
    // Only "/S" itself, in upper case and unquoted, is the silent switch.
    {L"/s", L"/s", false},
    {L"/SD", L"/SD", false},
    {L"\"/S\"", L"\"/S\"", false},
    {L"/NCRC /S", L"/NCRC /S", true},
    {L"/Starter", L"/Starter", false},
    // A quoted word is one word, whatever it holds.
    {L"\"a /D=b\" /S", L"\"a /D=b\" /S", true},
};

TEST(UninstallArguments, PassedOnAsTheUninstallerReadsThem) {
  for (const ArgumentsCase& c : kArgumentsCases) {
    SCOPED_TRACE(testing::Message() << "given: [" << c.given << "]");
    const std::wstring passed_on = uninstall::CoreArguments(c.given);
    EXPECT_EQ(passed_on, c.passed_on);
    EXPECT_EQ(uninstall::IsSilent(passed_on), c.silent);
  }
}

TEST(UninstallArguments, CoreLineEndsWithTheFolderUnquoted) {
  EXPECT_EQ(
      uninstall::CoreCommandLine(L"C:\\Users\\A B\\Temp\\x\\core.exe", L"/S",
                                 L"C:\\Program Files (x86)\\rt démos ✓"),
      L"\"C:\\Users\\A B\\Temp\\x\\core.exe\" /S /Starter _?=C:\\Program Files (x86)\\rt démos ✓");
  EXPECT_EQ(uninstall::CoreCommandLine(L"C:\\t\\core.exe", L"", L"C:\\rt demos"),
            L"\"C:\\t\\core.exe\" /Starter _?=C:\\rt demos");
}

TEST(UninstallCleanup, ReadsBackWhatTheStarterWrote) {
  const uninstall::Cleanup written{reinterpret_cast<HANDLE>(0x1a4),
                                   L"C:\\rt démos ✓\\with  spaces"};
  const std::wstring line = uninstall::CleanupCommandLine(L"C:\\Temp\\x\\Uninstall.exe", written);
  const std::wstring arguments = line.substr(line.find(L"\" ") + 2);
  const auto read = uninstall::ParseCleanup(arguments);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->starter, written.starter);
  EXPECT_EQ(read->folder, written.folder);
}

TEST(UninstallCleanup, OtherArgumentsAreNoCleanup) {
  for (const wchar_t* arguments :
       {L"", L"/S", L"/Cleanup=", L"/Cleanup=1A4", L"/Cleanup=1A4 ", L"/Cleanup=xyz C:\\a",
        L"/cleanup=1A4 C:\\a", L"/Cleanup=1234567890ABCDEF01 C:\\a"}) {
    SCOPED_TRACE(testing::Message() << "arguments: [" << arguments << "]");
    EXPECT_FALSE(uninstall::ParseCleanup(arguments));
  }
}

TEST(UninstallEntry, KeptFolderFromTheUninstallString) {
  EXPECT_EQ(
      uninstall::ProgramFolderOf(L"\"C:\\Program Files\\Common Files\\rt demos\\Uninstall.exe\""),
      L"C:\\Program Files\\Common Files\\rt demos");
  EXPECT_EQ(uninstall::ProgramFolderOf(L"\"C:\\kept\\Uninstall.exe\" /S"), L"C:\\kept");
  EXPECT_EQ(uninstall::ProgramFolderOf(L"C:\\kept\\Uninstall.exe"), L"C:\\kept");
  EXPECT_EQ(uninstall::ProgramFolderOf(L""), L"");
}

TEST(UninstallEntry, AFolderBelongsToTheInstallAsWindowsComparesNames) {
  const uninstall::Install install{L"C:\\Program Files (x86)\\rt demos",
                                   L"C:\\Program Files (x86)\\Common Files\\rt demos"};
  // The install's own spelling is what the uninstaller compares with.
  EXPECT_EQ(uninstall::FolderOfInstall(install, L"c:\\PROGRAM FILES (X86)\\RT DEMOS"),
            install.folder);
  EXPECT_EQ(uninstall::FolderOfInstall(install, L"C:\\Program Files (x86)\\rt demos\\"),
            install.folder);
  EXPECT_EQ(uninstall::FolderOfInstall(install, L"C:\\Program Files (x86)\\Common Files\\RT Demos"),
            install.kept_folder);
  EXPECT_EQ(uninstall::FolderOfInstall(install, L"C:\\Program Files (x86)\\rt demos2"), L"");
  EXPECT_EQ(uninstall::FolderOfInstall(install, L"C:\\Users\\Public\\Documents\\notes"), L"");
  EXPECT_EQ(uninstall::FolderOfInstall(install, L""), L"");
}

}  // namespace
