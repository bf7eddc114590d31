// racetest.exe driven as a user drives it: read each box, press its buttons, check the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "windriver/windriver.h"

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kQuestionText =
    "Protect global variables with a critical Section?\n"
    "Warning - with critical sections the program will not mess up so it will run forever.";

// A running racetest and the handle of its first box, which means something only while that
// process lives.
struct Started {
  windriver::Process process;
  HWND question;
};

Started StartRacetest() {
  windriver::Process process = windriver::Process::Launch("racetest.exe");
  const HWND question = process.WaitForWindow({.caption = "Thread Test"});
  return {std::move(process), question};
}

// The next box after previous; it must be the only window the process shows.
windriver::WindowView NextBox(const windriver::Process& process, HWND previous) {
  // The previous box may still be closing, so it is excluded here and must be gone before the
  // windows are counted; otherwise the list could hold two.
  const HWND box = process.WaitForWindow({.except = {previous}});
  EXPECT_TRUE(windriver::WaitForWindowGone(previous)) << "the previous box stays";
  EXPECT_EQ(process.VisibleWindows(), std::vector<HWND>{box})
      << "more than one box at once:" << windriver::DescribeWindows(process.VisibleWindows());
  return windriver::ReadWindow(box);
}

// Holds for the boxes after the question: no caption, no icon and OK alone.
void ExpectPlainBox(const windriver::WindowView& box) {
  EXPECT_EQ(box.caption, "");
  EXPECT_FALSE(box.has_icon);
  EXPECT_EQ(box.ButtonLabels(), Strings{"OK"});
}

TEST(RacetestExe, AsksWhetherToProtectTheGlobals) {
  Started racetest = StartRacetest();
  const windriver::WindowView question = windriver::ReadWindow(racetest.question);
  EXPECT_EQ(question.caption, "Thread Test");
  EXPECT_EQ(question.Text(), kQuestionText);
  EXPECT_TRUE(question.has_icon);
  EXPECT_EQ(question.ButtonLabels(), (Strings{"Yes", "No"}));
  EXPECT_EQ(question.DefaultButton(), "Yes");
  EXPECT_EQ(racetest.process.VisibleWindows(), std::vector<HWND>{racetest.question});
  // The question is still unanswered, so the process is ended from here.
  racetest.process.Terminate();
}

TEST(RacetestExe, AnsweringNoReportsTheWorkerThatMessedUpFirst) {
  // Index 0 counts Thread10 and index 1 Thread20. The tally is printed but not asserted, because
  // thread scheduling decides who is named: 6 and 0 passes as well as 3 and 3.
  int named[2] = {0, 0};
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    Started racetest = StartRacetest();
    windriver::PressButton(racetest.question, "No");

    const windriver::WindowView ended = NextBox(racetest.process, racetest.question);
    EXPECT_EQ(ended.Text(), "Both threads ended");
    ExpectPlainBox(ended);
    // The result box is awaited only after this press, with this box as the one to exclude.
    windriver::PressButton(ended.hwnd, "OK");

    const windriver::WindowView result = NextBox(racetest.process, ended.hwnd);
    const std::string text = result.Text();
    EXPECT_TRUE(text == "Thread10 messed up first" || text == "Thread20 messed up first")
        << windriver::Quoted(text);
    ++named[text == "Thread10 messed up first" ? 0 : 1];
    ExpectPlainBox(result);
    windriver::PressButton(result.hwnd, "OK");

    EXPECT_EQ(racetest.process.ExitCode(), 0u);
  }
  std::printf("Thread10 named %d times, Thread20 %d times\n", named[0], named[1]);
}

TEST(RacetestExe, AnsweringYesRunsOnWithoutAnotherBox) {
  Started racetest = StartRacetest();
  windriver::PressButton(racetest.question, "Yes");
  try {
    // Here the timeout is the passing outcome: the wait throws when no new box comes, and a box
    // that does come fails the test. The question is excluded because it may still be closing
    // after the press.
    const HWND box =
        racetest.process.WaitForWindow({.except = {racetest.question}}, windriver::Timeout(3000));
    ADD_FAILURE() << "a box appeared: " << windriver::ReadWindow(box).Describe();
  } catch (const windriver::Error&) {
    SUCCEED() << "no box within the time";
  }
  // A process that had exited would show no box either, so the silence above counts only if it is
  // still running.
  EXPECT_TRUE(racetest.process.Running()) << "the protected run ended by itself";
  racetest.process.Terminate();
  EXPECT_FALSE(racetest.process.Running());
}

}  // namespace
