// A failure the runtime cannot go on from: it names the failing call in a box and ends the
// process with a non-zero code.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "win32/unique_handle.h"
#include "windriver/window_view.h"

namespace {

// Starts the test program again as a child with one failing switch, finds the dialog that child
// shows, reads it and clicks it away, then compares the box's text, the child's standard error and
// its exit code with the case. Search takes the child's process id into the window enumeration and
// brings the window back. What the child did is all collected first, and the results are checked
// only after it has ended.
struct Search {
  DWORD process;
  HWND found;
};

// Returning FALSE stops the enumeration at the first match. EnumWindows then returns FALSE as
// well, so the caller goes by search.found instead.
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

struct FailureCase {
  const char* name;
  const char* argument;  // the child run of the test program that fails
  // These words, and those in never_said, are checked twice: in the box and in the line on
  // standard error.
  std::vector<std::string> said;
  std::vector<std::string> never_said;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureReports : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureReports, EndTheProcessNamingTheCallAndWhy) {
  const FailureCase& c = GetParam();
  char exe[MAX_PATH]{};
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  // The quotes keep a path with spaces in one piece. The argument is unquoted and must be a single
  // word, since main wants argc to be 2.
  std::string command = std::string("\"") + exe + "\" " + c.argument;
  // The child's standard error, read once it has ended: the report is a line, far below the
  // pipe's buffer.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherited, 1 << 16));
  const win32::UniqueKernelHandle error_out(read_end);
  win32::UniqueKernelHandle error_in(write_end);
  // Both pipe ends were created inheritable; the child is to get only the writing one.
  ASSERT_TRUE(SetHandleInformation(error_out.get(), HANDLE_FLAG_INHERIT, 0));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // STARTF_USESTDHANDLES replaces all three standard handles, so input and output are passed on as
  // they are.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = error_in.get();
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &child));
  const win32::UniqueKernelHandle process(child.hProcess);
  const win32::UniqueKernelHandle thread(child.hThread);
  // The pipe reports its end only when every writing handle is closed. With this copy open, the
  // ReadFile loop below would wait forever after the child has ended.
  error_in.reset();

  Search search{child.dwProcessId, nullptr};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (search.found == nullptr && std::chrono::steady_clock::now() < deadline) {
    EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  windriver::WindowView view;
  if (search.found != nullptr) {
    // Read before the click, which closes the box and takes its controls with it.
    view = windriver::ReadWindow(search.found);
    if (!view.buttons.empty()) PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
  }
  const DWORD waited = WaitForSingleObject(process.get(), 30000);
  // A child still running would hold the pipe open and block the read below. 99 differs from the
  // expected 3.
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.get(), 99);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.get(), &exit_code);
  std::string error_text;
  char chunk[4096];
  DWORD got = 0;
  // ReadFile fails once the pipe is empty and its writing end closed, which ends the loop.
  while (ReadFile(error_out.get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
    error_text.append(chunk, got);

  // A failed ASSERT leaves the test, so this one waits until the child has ended and its output
  // can be shown.
  ASSERT_NE(search.found, nullptr) << "no box from the failing program";
  EXPECT_EQ(view.caption, "Runtime error");
  ASSERT_EQ(view.texts.size(), 1u);
  for (const std::string& said : c.said)
    EXPECT_NE(view.texts[0].find(said), std::string::npos) << view.texts[0];
  for (const std::string& never : c.never_said)
    EXPECT_EQ(view.texts[0].find(never), std::string::npos) << view.texts[0];
  EXPECT_TRUE(view.has_icon);
  // The same words reach standard error, on one line of their own.
  const std::size_t start = error_text.find("Runtime error: ");
  ASSERT_NE(start, std::string::npos) << error_text;
  // Without a newline the count is still larger than what remains, and substr stops at the end of
  // the text. With start 5 and the newline at 40, the line is 35 characters.
  const std::string line = error_text.substr(start, error_text.find('\n', start) - start);
  for (const std::string& said : c.said) EXPECT_NE(line.find(said), std::string::npos) << line;
  for (const std::string& never : c.never_said)
    EXPECT_EQ(line.find(never), std::string::npos) << line;
  // In a box's text "|" marks a line break; on standard error it must not appear.
  EXPECT_EQ(line.find('|'), std::string::npos) << line;
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  // 3 tells the runtime's own ending from main's other ways out: 0 when the call returned, 5 when
  // the import to patch was not found.
  EXPECT_EQ(exit_code, 3u);
}

INSTANTIATE_TEST_SUITE_P(Failure, FailureReports,
                         testing::Values(FailureCase{"MissingWindowDefinition",
                                                     "--bind-missing-window",
                                                     {"FindResourceA", "error 1814"},
                                                     {}},
                                         // Some calls fail without setting an error code: the
                                         // report says so instead of "Success".
                                         FailureCase{"CallWithoutErrorCode",
                                                     "--fail-without-error",
                                                     {"GetTextMetricsA failed", "no error code"},
                                                     {"Success", "success", "error 0"}},
                                         // Telling these asks for the thread's number (the
                                         // box's owner), which the failing step was making.
                                         FailureCase{"ThreadEntryWithoutItsEvent",
                                                     "--thread-without-event",
                                                     {"CreateEventA failed"},
                                                     {}},
                                         FailureCase{"ThreadEntryWithoutItsEndCallback",
                                                     "--thread-without-end-callback",
                                                     {"FlsSetValue failed"},
                                                     {}}),
                         [](const testing::TestParamInfo<FailureCase>& param) {
                           // GoogleTest needs these names unique and made of letters, digits and
                           // underscores.
                           return std::string(param.param.name);
                         });

}  // namespace
