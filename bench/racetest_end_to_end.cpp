/*
 * Launches racetest.exe once per run, answers No to its question and times how long the box
 * reporting both threads ended takes to become visible. It then closes that box, reads the next
 * one and tallies which worker it names. Before each run it times creating and joining two idle
 * threads in this process, so both sample lists gain one entry per run.
 */
#include <windows.h>

#include "racetest_end_to_end.h"

#include <string>

#include "bench/clock.h"
#include "bench/report.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace bench::racetest {
namespace {

DWORD WINAPI DoNothing(LPVOID) { return 0; }

// What racetest does around its race, without the race: two threads created as it creates
// its workers, and the wait for both.
double CreateAndJoinTwoThreadsMs() {
  const double start = NowMicros();
  const win32::UniqueKernelHandle thread10(
      CreateThread(nullptr, 256, DoNothing, nullptr, 1, nullptr));
  const win32::UniqueKernelHandle thread20(
      CreateThread(nullptr, 256, DoNothing, nullptr, 1, nullptr));
  if (!thread10 || !thread20) {
    Fail("CreateThread");
  }
  const HANDLE threads[2] = {thread10.get(), thread20.get()};
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  // The result is computed before the two handles are closed, so closing them is not in the time.
  return (NowMicros() - start) / 1000.0;
}

void RunOnce(EndToEnd& result) {
  windriver::Process racetest = windriver::Process::Launch("racetest.exe");
  windriver::WindowMatch question_match;
  question_match.caption = "Thread Test";
  HWND question = racetest.WaitForWindow(question_match);
  // The question is fully up (its button is there) before the clock starts.
  if (windriver::ReadWindow(question).buttons.size() != 2) {
    Fail("the question box does not have two buttons");
  }
  // Taken before the press, so the time PressButton needs is part of the sample.
  const double answered = NowMicros();
  windriver::PressButton(question, "No");
  windriver::WindowMatch ended_match;
  ended_match.text = "Both threads ended";
  ended_match.except = {question};
  HWND ended = racetest.WaitForWindow(ended_match, windriver::kDefaultTimeout, kTimedPoll);
  const double shown = NowMicros();
  result.no_to_ended_ms.push_back((shown - answered) / 1000.0);

  windriver::PressButton(ended, "OK");
  windriver::WaitForWindowGone(ended);
  // Neither text nor caption is asked for, so a box with an unexpected text is still found and its
  // text reported below.
  windriver::WindowMatch verdict_match;
  verdict_match.except = {ended};
  HWND verdict = racetest.WaitForWindow(verdict_match);
  const std::string text = windriver::ReadWindow(verdict).Text();
  if (text == "Thread10 messed up first") {
    ++result.thread10_first;
  } else if (text == "Thread20 messed up first") {
    ++result.thread20_first;
  } else {
    Fail("unexpected result box: " + windriver::Quoted(text));
  }
  windriver::PressButton(verdict, "OK");
  if (racetest.ExitCode() != 0) {
    Fail("racetest did not exit with code 0");
  }
}

}  // namespace

EndToEnd DriveRacetest(int runs, std::vector<double>& reference_ms) {
  EndToEnd result;
  for (int run = 0; run < runs; ++run) {
    // Appended without clearing, so samples already in the caller's vector stay.
    reference_ms.push_back(CreateAndJoinTwoThreadsMs());
    RunOnce(result);
  }
  return result;
}

}  // namespace bench::racetest
