// A storm of size changes under a running dirwatch.exe: boxes queue and are closed as they
// come, never two at once, the program keeps answering, and Close still ends it cleanly.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/dirwatch_run.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace dirwatch_test {
namespace {

using DirwatchStorm = DirwatchRun;

TEST_F(DirwatchStorm, ThousandsOfChangesGiveOneBoxAtATimeAndCloseStillExitsZero) {
  constexpr int kBursts = 20;
  constexpr int kAppendsPerBurst = 150;
  win32::UniqueFile file = windriver::OpenForAppend(std::string(kWatched) + "\\storm.txt");
  ASSERT_TRUE(file);

  std::atomic<long> appends{0};
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (int burst = 0; burst < kBursts; ++burst) {
      for (int i = 0; i < kAppendsPerBurst; ++i) {
        if (windriver::Append(file.get())) appends.fetch_add(1);
      }
      Sleep(100);
    }
    writing.store(false);
  });

  // Close boxes while the storm goes on, asking the window every time.
  int closed = 0;
  int unanswered = 0;
  const ULONGLONG limit = GetTickCount64() + 60000;
  while (writing.load() && GetTickCount64() < limit) {
    if (!windriver::Answers(window_)) ++unanswered;
    if (HWND box = TheOneBox()) {
      CloseBox(box);
      ++closed;
    } else {
      Sleep(5);
    }
  }
  writer.join();
  ASSERT_EQ(unanswered, 0) << "the window stopped answering during the storm";
  ASSERT_TRUE(program_->Running());

  // What is still queued comes one box after another: the open one and at most ten that
  // waited, however long the storm.
  const int after_storm = CloseBoxesUntilQuiet(2000, 90000);
  EXPECT_LE(after_storm, 1 + 10);
  closed += after_storm;
  EXPECT_TRUE(windriver::Answers(window_));
  std::printf("%ld appends, %d boxes, at most %zu at once\n", appends.load(), closed,
              most_boxes_at_once_);
  EXPECT_EQ(appends.load(), long{kBursts} * kAppendsPerBurst);
  EXPECT_GE(closed, 1);
  EXPECT_LE(closed, appends.load()) << "more boxes than changes";
  EXPECT_LE(most_boxes_at_once_, 1u);

  CloseAndExpectExitZero();
}

}  // namespace
}  // namespace dirwatch_test
