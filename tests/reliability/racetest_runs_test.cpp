// racetest.exe over long runs: protected, it runs without a box while both workers keep
// computing; unprotected, every run ends with one valid result and exit code 0.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "probe.h"

namespace {

constexpr char kCaption[] = "Thread Test";

// The one visible box of the program, within timeout_ms; null when none came.
HWND WaitForBox(const probe::Program& program, DWORD timeout_ms, std::size_t* seen = nullptr) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  do {
    const auto windows = probe::VisibleTopLevelWindows(program.pid());
    if (seen != nullptr) *seen = std::max(*seen, windows.size());
    if (!windows.empty()) return windows.front();
    if (!program.Running()) return nullptr;
    Sleep(10);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

void WaitGone(HWND box) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (IsWindow(box) && IsWindowVisible(box) && GetTickCount64() < deadline) Sleep(2);
}

// Starts racetest and answers its question.
HWND AnswerQuestion(const probe::Program& program, const char* answer) {
  HWND question = probe::WaitForWindow(program.pid(), kCaption, 20000);
  if (question == nullptr) return nullptr;
  if (!probe::Press(question, answer)) return nullptr;
  WaitGone(question);
  return question;
}

TEST(RacetestRuns, ProtectedRunsThirtySecondsWithoutABoxWhileBothWorkersRun) {
  probe::Program program("racetest.exe");
  ASSERT_TRUE(program.started());
  ASSERT_NE(AnswerQuestion(program, "&Yes"), nullptr) << "no question box to answer";
  Sleep(500);  // both workers exist by now

  const auto before = probe::ThreadCpuTimes(program.pid());
  ASSERT_FALSE(before.empty()) << "the process's threads cannot be read";
  const ULONGLONG end = GetTickCount64() + 30000;
  while (GetTickCount64() < end) {
    ASSERT_TRUE(program.Running()) << "racetest ended during a protected run";
    const auto windows = probe::VisibleTopLevelWindows(program.pid());
    ASSERT_TRUE(windows.empty()) << "a box appeared during a protected run: \""
                                 << probe::BoxText(windows.front()) << "\"";
    Sleep(200);
  }
  const auto after = probe::ThreadCpuTimes(program.pid());

  std::map<DWORD, std::uint64_t> start;
  for (const auto& thread : before) start[thread.tid] = thread.cpu;
  int advanced = 0;
  for (const auto& thread : after) {
    const auto found = start.find(thread.tid);
    // A worker keeps a processor busy: well over a second of its own in 30 s.
    if (found != start.end() && thread.cpu - found->second > 10'000'000) ++advanced;
  }
  EXPECT_GE(advanced, 2) << "both workers should still be running";
  program.Terminate();
  EXPECT_NE(program.WaitForExit(10000), static_cast<DWORD>(STILL_ACTIVE));
}

TEST(RacetestRuns, FiftyUnprotectedRunsEachEndWithOneValidResult) {
  constexpr int kRuns = 50;
  std::map<std::string, int> results;
  for (int run = 0; run < kRuns; ++run) {
    probe::Program program("racetest.exe");
    ASSERT_TRUE(program.started()) << "run " << run << ": error " << program.start_error();
    ASSERT_NE(AnswerQuestion(program, "&No"), nullptr) << "run " << run << ": no question";

    std::size_t most = 0;
    HWND ended = WaitForBox(program, 20000, &most);
    ASSERT_NE(ended, nullptr) << "run " << run << ": no box after answering No";
    ASSERT_EQ(probe::BoxText(ended), "Both threads ended") << "run " << run;
    ASSERT_TRUE(probe::Press(ended, "OK"));
    WaitGone(ended);

    HWND result = WaitForBox(program, 10000, &most);
    ASSERT_NE(result, nullptr) << "run " << run << ": no result box";
    const std::string text = probe::BoxText(result);
    EXPECT_TRUE(text == "Thread10 messed up first" || text == "Thread20 messed up first")
        << "run " << run << ": \"" << text << "\"";
    ++results[text];
    ASSERT_TRUE(probe::Press(result, "OK"));
    WaitGone(result);

    EXPECT_EQ(program.WaitForExit(10000), 0u) << "run " << run << ": another box, or no exit";
    EXPECT_EQ(most, 1u) << "run " << run << ": two boxes at once";
  }
  for (const auto& [text, count] : results) std::printf("%d x %s\n", count, text.c_str());
}

}  // namespace
