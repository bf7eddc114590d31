#include "test_support/dirwatch_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "win32/unique_handle.h"

namespace dirwatch_test {

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A Linux file name (UTF-8) as the wide text Wine hands on to a Linux program as it was.
std::wstring FromUtf8(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

}  // namespace

bool RemoveTree(const std::string& path) {
  // Nothing to do; and a removal started now could take a directory made right after.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_file_name == nullptr) {
    // Not under Wine: the Windows calls do it.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
  }
  char* unix_path = unix_file_name(Wide(path).c_str());
  if (unix_path == nullptr) return false;
  const std::wstring unix_name = FromUtf8(unix_path);
  HeapFree(GetProcessHeap(), 0, unix_path);
  // One argument, quoted and in UTF-8, whatever the clone's path holds: unquoted, a space in it
  // made rm remove the words of the path one by one ("/home/me/My" of "/home/me/My Projects").
  if (unix_name.empty() || unix_name.find(L'"') != std::wstring::npos) return false;
  std::wstring command = L"Z:\\bin\\rm -rf -- \"" + unix_name + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  // Wine gives no usable handle for a Linux process: watch for the path to go instead.
  const win32::UniqueKernelHandle process(info.hProcess);
  const win32::UniqueKernelHandle thread(info.hThread);
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}

bool ResetWatched() {
  RemoveTree(kWatched);
  return CreateDirectoryA(kWatched, nullptr) != 0;
}

std::string InWatched(const std::string& name) { return std::string(kWatched) + "\\" + name; }

void DirwatchTest::SetUp() { ASSERT_TRUE(RemoveTree(kWatched)) << "cannot remove " << kWatched; }

void DirwatchTest::TearDown() {
  program_.reset();  // terminates a program the test could not end
  RemoveTree(kWatched);
}

void DirwatchTest::MakeWatched() { ASSERT_TRUE(ResetWatched()) << "cannot prepare " << kWatched; }

void DirwatchTest::Start() {
  program_.emplace(windriver::Process::Launch("dirwatch.exe"));
  window_ = program_->WaitForWindow({.caption = kTitle});
}

void DirwatchRun::SetUp() {
  DirwatchTest::SetUp();
  MakeWatched();
  if (!HasFatalFailure()) Start();
}

HWND DirwatchTest::TheOneBox() {
  HWND box = nullptr;
  std::size_t boxes = 0;
  for (HWND window : program_->VisibleWindows()) {
    if (window == window_) continue;
    ++boxes;
    box = window;
  }
  most_boxes_at_once_ = std::max(most_boxes_at_once_, boxes);
  EXPECT_LE(boxes, 1u) << "two boxes at once";
  return box;
}

void DirwatchTest::CloseBox(HWND box) {
  EXPECT_EQ(windriver::ReadWindow(box).Text(), kChanged);
  windriver::PressButton(box, "OK");
  ASSERT_TRUE(windriver::WaitForWindowGone(box, std::chrono::seconds(5)))
      << "the box did not close within 5 s";
}

int DirwatchTest::CloseBoxesUntilQuiet(DWORD quiet_ms, DWORD limit_ms) {
  int closed = 0;
  const ULONGLONG limit = GetTickCount64() + limit_ms;
  ULONGLONG last_box = GetTickCount64();
  while (GetTickCount64() - last_box < quiet_ms) {
    if (GetTickCount64() > limit) {
      ADD_FAILURE() << "boxes kept coming for " << limit_ms << " ms (" << closed << " closed)";
      break;
    }
    if (HWND box = TheOneBox()) {
      CloseBox(box);
      ++closed;
      last_box = GetTickCount64();
    } else {
      Sleep(10);
    }
  }
  return closed;
}

void DirwatchTest::CloseAndExpectExitZero() {
  ASSERT_EQ(TheOneBox(), nullptr);
  windriver::PressButton(window_, "Close");
  EXPECT_EQ(program_->ExitCode(std::chrono::seconds(10)), 0u)
      << "dirwatch did not end with code 0 after Close";
}

}  // namespace dirwatch_test
