// RunRaceTest in this process: the result texts, and a worker that cannot be created. The
// boxes are answered by a driver thread that reads them as automation does.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "globals.h"
#include "globals_fixture.h"
#include "race_test.h"
#include "test_support/import_patch.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"
#include "workers.h"

namespace {

TEST(ResultText, NamesTheWorkerInDoneFlag) {
  const struct {
    rt::LONG done_flag;
    const char* text;
  } cases[] = {{10, "Thread10 messed up first"},
               {20, "Thread20 messed up first"},
               {0, "DoneFlag Value doesnt make any sense"},
               {7, "DoneFlag Value doesnt make any sense"},
               {30, "DoneFlag Value doesnt make any sense"},
               {-10, "DoneFlag Value doesnt make any sense"}};
  for (const auto& c : cases)
    EXPECT_STREQ(racetest::ResultText(c.done_flag), c.text) << c.done_flag;
}

// What the failing creation function saw; it cannot capture, so it lives here.
struct CreationLog {
  std::vector<LPTHREAD_START_ROUTINE> requested;
  win32::UniqueKernelHandle started_worker;  // a duplicate of the handle of the one that started
};
CreationLog creation_log;

constexpr DWORD kCreationError = ERROR_NOT_ENOUGH_MEMORY;

using CreateThreadFunction = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                             LPVOID, DWORD, LPDWORD);
CreateThreadFunction real_create_thread = nullptr;
LPTHREAD_START_ROUTINE failing_worker = nullptr;

// Stands in for this exe's CreateThread: fails for failing_worker, creates any other thread.
HANDLE WINAPI CreateFailing(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                            LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                            LPDWORD id) {
  const bool worker = start == racetest::Thread10 || start == racetest::Thread20;
  if (!worker) return real_create_thread(security, stack, start, parameter, flags, id);
  creation_log.requested.push_back(start);
  if (start == failing_worker) {
    SetLastError(kCreationError);
    return nullptr;
  }
  HANDLE thread = real_create_thread(security, stack, start, parameter, flags, id);
  HANDLE duplicate = nullptr;
  if (thread != nullptr && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(),
                                           &duplicate, SYNCHRONIZE, FALSE, 0)) {
    creation_log.started_worker.reset(duplicate);
  }
  return thread;
}

// Answers the opening question, then records and closes each further box until RunRaceTest
// has returned. Should something go wrong it keeps pressing first buttons, so that
// RunRaceTest still returns and the test fails instead of hanging.
class BoxDriver {
 public:
  explicit BoxDriver(std::string answer)
      : answer_(std::move(answer)), thread_([this] { Drive(); }) {}
  BoxDriver(const BoxDriver&) = delete;
  BoxDriver& operator=(const BoxDriver&) = delete;
  ~BoxDriver() { Finish(); }

  // Called once RunRaceTest has returned.
  void Finish() {
    returned_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::vector<windriver::WindowView> boxes;  // the boxes after the question, in order
  std::string error;

 private:
  void Drive() {
    const DWORD self = GetCurrentProcessId();
    try {
      const HWND question =
          windriver::WaitForWindow(self, nullptr, "the test", {.caption = "Thread Test"});
      windriver::PressButton(question, answer_);
      std::vector<HWND> seen{question};
      while (!returned_) {
        HWND box = nullptr;
        try {
          box = windriver::WaitForWindow(self, nullptr, "the test", {.except = seen},
                                         windriver::Timeout(200));
        } catch (const windriver::Error&) {
          continue;  // none yet; RunRaceTest may have returned
        }
        seen.push_back(box);
        boxes.push_back(windriver::ReadWindow(box));
        windriver::PressButton(box, "OK");
      }
    } catch (const windriver::Error& e) {
      error = e.what();
      while (!returned_) {
        for (HWND box : windriver::VisibleTopWindows(self)) {
          const windriver::WindowView view = windriver::ReadWindow(box);
          if (!view.buttons.empty()) PostMessageA(view.buttons[0].hwnd, BM_CLICK, 0, 0);
        }
        Sleep(100);
      }
    }
  }

  std::string answer_;
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

TEST(CreationFailure, IsReportedAndTheStartedWorkerEndsBeforeTheReturn) {
  const struct {
    const char* answer;
    LPTHREAD_START_ROUTINE failing;
    const char* report;
    std::size_t requests;
    rt::LONG done_flag;
  } cases[] = {
      {"No", racetest::Thread20, "Thread20 could not be created", 2, 10},
      // Protected: the started worker holds CritSection every cycle.
      {"Yes", racetest::Thread20, "Thread20 could not be created", 2, 10},
      {"No", racetest::Thread10, "Thread10 could not be created", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer << ", " << c.report);
    creation_log = {};
    {
      FreshGlobals fresh;
      BoxDriver driver(c.answer);
      {
        test::ImportPatch patch("CreateThread", reinterpret_cast<const void*>(&CreateFailing));
        ASSERT_TRUE(patch.found());
        real_create_thread = patch.original<CreateThreadFunction>();
        failing_worker = c.failing;
        racetest::RunRaceTest();
      }
      driver.Finish();
      ASSERT_EQ(driver.error, "");

      // One box only, naming what failed and why; no result boxes.
      ASSERT_EQ(driver.boxes.size(), 1u);
      const windriver::WindowView& box = driver.boxes[0];
      const std::string text = box.Text();
      EXPECT_EQ(text.rfind(std::string(c.report) + "\n", 0), 0u) << windriver::Quoted(text);
      EXPECT_GT(text.size(), std::string(c.report).size() + 1) << "no system error text";
      EXPECT_EQ(box.caption, "");
      EXPECT_FALSE(box.has_icon);
      EXPECT_EQ(box.ButtonLabels(), std::vector<std::string>{"OK"});

      EXPECT_EQ(creation_log.requested.size(), c.requests);
      EXPECT_EQ(racetest::DoneFlag.load(), c.done_flag);
      if (creation_log.started_worker) {
        // Ended by the time RunRaceTest returned: the lock may be deleted now.
        EXPECT_EQ(WaitForSingleObject(creation_log.started_worker.get(), 0), WAIT_OBJECT_0);
      }
      EXPECT_TRUE(windriver::VisibleTopWindows(GetCurrentProcessId()).empty());
    }
  }
}

}  // namespace
