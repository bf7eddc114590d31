// The uninstaller's reading of its command line: an uninstall reads /S as NSIS reads it and
// nothing else, however long the line; the cleanup and the installer's questions are read
// strictly.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "command_line.h"

namespace {

using uninstall::Mode;
using uninstall::MyDownloads;
using uninstall::Request;
using uninstall::Scope;

struct UninstallCase {
  std::wstring arguments;
  bool silent;
};

TEST(UninstallCommandLine, OnlyAnUnquotedSlashSOfItsOwnIsSilentWhateverElseIsThere) {
  const std::wstring long_word = L"/" + std::wstring(959, L'x');
  const std::wstring longer_word = L"/" + std::wstring(39999, L'x');
  const UninstallCase cases[] = {
      {L"", false},
      {L"/S", true},
      {L"  /S  ", true},
      {L"/NCRC /S", true},
      {L"/s", false},
      {L"/SD", false},
      {L"\"/S\"", false},
      {L"\"a /S\"", false},
      // NSIS takes the rest of the line after these as a folder: a /S there is part of it.
      {L"/S _?=C:\\Program Files (x86)\\rt demos", true},
      {L"_?=C:\\x /S", false},
      {L"/D=C:\\x /S", false},
      {L"/S /D=C:\\Tools\\rt demos", true},
      // Lines NSIS would cut at 1,024 characters: read whole.
      {long_word + L" /S", true},
      {L"/S " + long_word, true},
      {longer_word + L" /S", true},
      {longer_word, false},
      // The installer's questions only as the first word; elsewhere they are unknown words.
      {L"/S /Installs C:\\a.ini", true},
  };
  for (const UninstallCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "arguments of " << c.arguments.size() << " characters: ["
                                    << c.arguments.substr(0, 80) << "]");
    const Request request = uninstall::ReadCommandLine(c.arguments);
    EXPECT_EQ(request.mode, Mode::kUninstall);
    EXPECT_EQ(request.silent, c.silent);
  }
}

TEST(UninstallCommandLine, TheCleanupTakesOneHandleAndNothingElse) {
  auto* const handle = reinterpret_cast<HANDLE>(0x1a4);
  const std::wstring line = uninstall::CleanupCommandLine(L"C:\\Temp\\x y\\Uninstall.exe", handle);
  EXPECT_EQ(line, L"\"C:\\Temp\\x y\\Uninstall.exe\" /Cleanup=1A4");
  const Request read = uninstall::ReadCommandLine(line.substr(line.find(L"\" ") + 2));
  EXPECT_EQ(read.mode, Mode::kCleanup);
  EXPECT_EQ(read.starter, handle);

  // The old form with a folder to clean up, and handles that are not hex of a pointer's size.
  for (const wchar_t* arguments :
       {L"/Cleanup=8 C:\\target", L"/Cleanup=", L"/Cleanup=xyz", L"/Cleanup=1a4",
        L"/Cleanup=1234567890ABCDEF01", L"/Cleanup=8 /S"}) {
    SCOPED_TRACE(testing::Message() << "arguments: [" << arguments << "]");
    EXPECT_EQ(uninstall::ReadCommandLine(arguments).mode, Mode::kBadRequest);
  }
}

TEST(UninstallCommandLine, TheInstallersQuestionsGiveTheFolderAsTyped) {
  const Request installs = uninstall::ReadCommandLine(L"/Installs \"C:\\T m\\ns1.tmp\\a.ini\"");
  EXPECT_EQ(installs.mode, Mode::kInstalls);
  EXPECT_EQ(installs.answer_file, L"C:\\T m\\ns1.tmp\\a.ini");

  const Request check = uninstall::ReadCommandLine(
      L"/CheckFolder=user \"C:\\t\\a.ini\" C:\\rt démos ✓\\two  spaces ");
  EXPECT_EQ(check.mode, Mode::kCheckFolder);
  EXPECT_EQ(check.scope, Scope::kUser);
  EXPECT_EQ(check.answer_file, L"C:\\t\\a.ini");
  EXPECT_EQ(check.folder, L"C:\\rt démos ✓\\two  spaces ");

  const Request record = uninstall::ReadCommandLine(L"/Record=machine wanted C:\\Program Files\\x");
  EXPECT_EQ(record.mode, Mode::kRecord);
  EXPECT_EQ(record.scope, Scope::kMachine);
  EXPECT_EQ(record.mydownloads, MyDownloads::kWanted);
  EXPECT_EQ(record.folder, L"C:\\Program Files\\x");
  EXPECT_EQ(uninstall::ReadCommandLine(L"/Record=user made C:\\x").mydownloads, MyDownloads::kMade);
  EXPECT_EQ(uninstall::ReadCommandLine(L"/Record=user none C:\\x").mydownloads,
            MyDownloads::kNotWanted);

  for (const wchar_t* arguments :
       {L"/Installs", L"/Installs a.ini b", L"/Installs=x a.ini", L"/CheckFolder=user a.ini",
        L"/CheckFolder=everyone a.ini C:\\x", L"/CheckFolder a.ini C:\\x",
        L"/Record=user maybe C:\\x", L"/Record=user made", L"/Record=user \"made\" C:\\x"}) {
    SCOPED_TRACE(testing::Message() << "arguments: [" << arguments << "]");
    EXPECT_EQ(uninstall::ReadCommandLine(arguments).mode, Mode::kBadRequest);
  }
}

}  // namespace
