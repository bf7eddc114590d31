// The owned handles close what they own with their kind's closer and know their kind's "none";
// the error text and the exe's folder read as the messages that use them need; and once the DLL
// search is restricted, a DLL beside the exe is no longer loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>

#include "win32/dll_search.h"
#include "win32/error_text.h"
#include "win32/exe_folder.h"
#include "win32/unique_handle.h"

namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof path, path);
  return std::string(path, length);
}

TEST(UniqueHandle, EachKindKnowsItsNoneValue) {
  // A failed CreateFileA gives INVALID_HANDLE_VALUE, which a file owner must not close.
  const win32::UniqueFile missing(CreateFileA("c:\\no such folder\\no such file", GENERIC_READ, 0,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32::UniqueChangeNotification().get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(win32::UniqueChangeNotification());
  EXPECT_EQ(win32::UniqueKernelHandle().get(), nullptr);
  EXPECT_FALSE(win32::UniqueKernelHandle());
}

TEST(UniqueHandle, ClosesWhatItOwnsOnceOwnershipHasMoved) {
  const HANDLE raw =
      FindFirstChangeNotificationA(TempFolder().c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE);
  ASSERT_NE(raw, INVALID_HANDLE_VALUE);
  {
    win32::UniqueChangeNotification first(raw);
    win32::UniqueChangeNotification second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(first.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(second.get(), raw);
    first.reset();  // owns nothing: closes nothing
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueHandle, ReleaseGivesUpOwnership) {
  win32::UniqueKernelHandle owner(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(owner);
  const HANDLE raw = owner.release();
  EXPECT_FALSE(owner);
  owner.reset();
  EXPECT_TRUE(IsOpen(raw));
  CloseHandle(raw);
}

TEST(ErrorText, IsTheSystemsTextThenTheCode) {
  const std::string text = win32::ErrorText(ERROR_FILE_NOT_FOUND);
  const std::string code = " (error 2)";
  ASSERT_GT(text.size(), code.size());
  EXPECT_EQ(text.substr(text.size() - code.size()), code);
  const char before = text[text.size() - code.size() - 1];
  EXPECT_NE(before, '\n') << text;  // the system's line break is gone
  EXPECT_NE(before, ' ') << text;
}

TEST(ErrorText, ACodeWithoutTextHasTheOneFallback) {
  EXPECT_EQ(win32::ErrorText(0x2000FFFF), "unknown error (error 536936447)");
}

TEST(ErrorText, NoCodeNeverReadsAsSuccess) {
  EXPECT_EQ(win32::ErrorText(ERROR_SUCCESS), "no error code was given");
}

TEST(ExeFolder, HoldsTheRunningExe) {
  const std::string folder = win32::ExeFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_NE(GetFileAttributesA((folder + "win32_tests.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ExePath, IsTheRunningExeInItsFolder) {
  const std::wstring path = win32::ExePath();
  const std::string folder = win32::ExeFolder();
  ASSERT_GT(path.size(), folder.size());
  EXPECT_EQ(path.substr(path.size() - 15), L"win32_tests.exe");
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DllSearch, OnceRestrictedADllBesideTheExeIsNotLoaded) {
  // Found beside the exe by the default search order.
  const HMODULE before = LoadLibraryW(L"rt_planted.dll");
  ASSERT_NE(before, nullptr) << "rt_planted.dll is not beside the test: error " << GetLastError();
  FreeLibrary(before);

  EXPECT_TRUE(win32::RestrictDllSearch());
  EXPECT_EQ(LoadLibraryW(L"rt_planted.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The system's own still load.
  const HMODULE system = LoadLibraryW(L"version.dll");
  EXPECT_NE(system, nullptr);
  if (system != nullptr) FreeLibrary(system);
}

}  // namespace
