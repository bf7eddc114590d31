// A failure the runtime cannot go on from: it names the failing call in a box and ends the
// process with a non-zero code.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "box_driver.h"

namespace {

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindProcessDialog(HWND hwnd, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  char name[16]{};
  GetClassNameA(hwnd, name, sizeof name);
  if (process == search.process && IsWindowVisible(hwnd) && lstrcmpA(name, "#32770") == 0) {
    search.found = hwnd;
    return FALSE;
  }
  return TRUE;
}

TEST(Failure, MissingWindowDefinitionIsReportedAndEndsTheProcess) {
  char exe[MAX_PATH]{};
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  std::string command = std::string("\"") + exe + "\" --bind-missing-window";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  CloseHandle(child.hThread);

  Search search{child.dwProcessId, nullptr};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (search.found == nullptr && std::chrono::steady_clock::now() < deadline) {
    EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  BoxView view;
  if (search.found != nullptr) {
    view = ReadBox(search.found);
    if (!view.button_handles.empty()) PostMessageA(view.button_handles.front(), BM_CLICK, 0, 0);
  }
  const DWORD waited = WaitForSingleObject(child.hProcess, 30000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 99);
  DWORD exit_code = 0;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hProcess);

  ASSERT_NE(search.found, nullptr) << "no box from the failing program";
  EXPECT_EQ(view.caption, "Runtime error");
  ASSERT_EQ(view.texts.size(), 1u);
  EXPECT_NE(view.texts[0].find("FindResourceA"), std::string::npos) << view.texts[0];
  EXPECT_NE(view.texts[0].find("error 1814"), std::string::npos) << view.texts[0];
  EXPECT_TRUE(view.has_icon);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(exit_code, 3u);
}

}  // namespace
