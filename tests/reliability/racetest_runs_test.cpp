// racetest.exe over long runs: protected, it runs without a box while both workers keep
// computing; unprotected, every run ends with one valid result and exit code 0.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "windriver/windriver.h"

namespace {

constexpr char kCaption[] = "Thread Test";

using namespace std::chrono_literals;

// The one visible box of the program, within timeout; null when none came or the program
// ended.
HWND WaitForBox(const windriver::Process& program, windriver::Timeout timeout, std::size_t* seen) {
  // The caller's seen is raised and not reset here, so one counter passed to several waits keeps
  // the largest number of boxes visible at once.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const auto windows = program.VisibleWindows();
    *seen = std::max(*seen, windows.size());
    if (!windows.empty()) return windows.front();
    // Checked after the windows, so a program that has ended gives null at once instead of using
    // up the timeout.
    if (!program.Running()) return nullptr;
    Sleep(10);
  } while (std::chrono::steady_clock::now() < deadline);
  return nullptr;
}

// Answers racetest's question and waits for the box to go.
void AnswerQuestion(const windriver::Process& program, const char* answer) {
  const HWND question = program.WaitForWindow({.caption = kCaption});
  windriver::PressButton(question, answer);
  // A fatal assertion leaves just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  ASSERT_TRUE(windriver::WaitForWindowGone(question, 5s)) << "the question box stays";
}

TEST(RacetestRuns, ProtectedRunsThirtySecondsWithoutABoxWhileBothWorkersRun) {
  windriver::Process program = windriver::Process::Launch("racetest.exe");
  ASSERT_NO_FATAL_FAILURE(AnswerQuestion(program, "&Yes"));
  Sleep(500);  // both workers exist by now

  // The first reading has to come after both workers exist: a thread missing from it has no
  // starting value and is not counted below.
  const auto before = windriver::ThreadCpuTimes(program.id());
  ASSERT_FALSE(before.empty()) << "the process's threads cannot be read";
  const ULONGLONG end = GetTickCount64() + 30000;
  // Looks about every 200 ms, some 150 times in the 30 seconds, so a failure shows up soon after
  // it happens.
  while (GetTickCount64() < end) {
    ASSERT_TRUE(program.Running()) << "racetest ended during a protected run";
    const auto windows = program.VisibleWindows();
    ASSERT_TRUE(windows.empty()) << "a box appeared during a protected run: \""
                                 << windriver::ReadWindow(windows.front()).Text() << "\"";
    Sleep(200);
  }
  const auto after = windriver::ThreadCpuTimes(program.id());

  std::map<DWORD, std::uint64_t> start;
  for (const auto& thread : before) start[thread.thread_id] = thread.cpu;
  int advanced = 0;
  for (const auto& thread : after) {
    const auto found = start.find(thread.thread_id);
    // A worker keeps a processor busy: well over a second of its own in 30 s.
    if (found != start.end() && thread.cpu - found->second > 10'000'000) ++advanced;
  }
  // At least two, not exactly two, so another busy thread does not fail the test.
  EXPECT_GE(advanced, 2) << "both workers should still be running";
  program.Terminate();
  // Any exit code will do, because the process was ended from outside.
  EXPECT_TRUE(program.WaitForExit(10s).has_value());
}

TEST(RacetestRuns, FiftyUnprotectedRunsEachEndWithOneValidResult) {
  constexpr int kRuns = 50;
  // Tallies how often each text came. The split is printed at the end but not asserted, as either
  // thread may be first.
  std::map<std::string, int> results;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    windriver::Process program = windriver::Process::Launch("racetest.exe");
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(program, "&No"));

    // Starts again at 0 for each run, and both waits below share it.
    std::size_t most = 0;
    HWND ended = WaitForBox(program, 20s, &most);
    ASSERT_NE(ended, nullptr) << "run " << run << ": no box after answering No";
    ASSERT_EQ(windriver::ReadWindow(ended).Text(), "Both threads ended") << "run " << run;
    windriver::PressButton(ended, "OK");
    // The box must be gone before the next wait, or WaitForBox could return this same window as
    // the result.
    ASSERT_TRUE(windriver::WaitForWindowGone(ended, 5s));

    HWND result = WaitForBox(program, 10s, &most);
    ASSERT_NE(result, nullptr) << "run " << run << ": no result box";
    const std::string text = windriver::ReadWindow(result).Text();
    // Not fatal, so that a wrong text is still tallied and the box is still closed.
    EXPECT_TRUE(text == "Thread10 messed up first" || text == "Thread20 messed up first")
        << "run " << run << ": \"" << text << "\"";
    ++results[text];
    windriver::PressButton(result, "OK");
    ASSERT_TRUE(windriver::WaitForWindowGone(result, 5s));

    // Fails on a time-out as well as on another exit code, since an empty optional differs from
    // one holding 0.
    EXPECT_EQ(program.WaitForExit(10s), std::optional<DWORD>{0})
        << "run " << run << ": another box, or no exit";
    EXPECT_EQ(most, 1u) << "run " << run << ": two boxes at once";
  }
  for (const auto& [text, count] : results) std::printf("%d x %s\n", count, text.c_str());
}

}  // namespace
