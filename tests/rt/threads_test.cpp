// Runtime thread numbers and posting between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "file_changed_event.h"
#include "rt/error.h"
#include "rt/events.h"
#include "rt/threads.h"
#include "window_fixture.h"
#include "windriver/process.h"

namespace {

// The test thread is expected to hold number 1, so it must have been the first to ask. The worker
// asks twice because a thread keeps the number it was first given: a second call must not use up
// another one.
TEST(Threads, FirstThreadIsOneAndOthersGetTheirOwn) {
  EXPECT_EQ(rt::ThreadNumber(), 1);
  rt::LONG other = 0, again = 0;
  std::thread worker([&] {
    other = rt::ThreadNumber();
    again = rt::ThreadNumber();
  });
  worker.join();
  EXPECT_GE(other, 2);
  EXPECT_LE(other, rt::kMaxThreads);
  EXPECT_EQ(again, other);
}

// The join comes before the next thread starts, so the first number is free again by then and must
// be handed out once more. The post in between is refused because an ended thread's number stands
// for nobody until it is taken again.
TEST(Threads, AnEndedThreadGivesItsNumberBack) {
  rt::LONG first = 0, second = 0;
  std::thread([&] { first = rt::ThreadNumber(); }).join();
  EXPECT_FALSE(rt::Post(rt::EVENT::Accepted, 0, first)) << "no longer a runtime thread";
  std::thread([&] { second = rt::ThreadNumber(); }).join();
  EXPECT_EQ(second, first);
}

// Number 1 belongs to the test thread, so kMaxThreads - 1 holders use up the rest, and one more
// thread must get 0 instead of a number.
TEST(Threads, AllNumbersTakenGivesZero) {
  // Threads that hold their numbers until told to end.
  std::vector<std::thread> holders;
  // Each holder writes a slot of its own, so the vector needs no lock. There is one slot more than
  // there are holders: the last stays -1 and is left out of the sort below.
  std::vector<rt::LONG> numbers(rt::kMaxThreads, -1);
  std::atomic<bool> release{false};
  std::atomic<int> ready{0};
  for (std::size_t i = 0; i + 1 < std::size_t{rt::kMaxThreads}; ++i) {
    holders.emplace_back([&, i] {
      numbers[i] = rt::ThreadNumber();
      // Counted only after the number is taken, so once ready reaches kMaxThreads - 1 no number is
      // left for the extra thread.
      ++ready;
      while (!release) std::this_thread::yield();
    });
  }
  while (ready < rt::kMaxThreads - 1) std::this_thread::yield();
  // Starts at -1 so that the 0 expected later can only be the runtime's answer.
  rt::LONG extra = -1;
  std::thread([&] { extra = rt::ThreadNumber(); }).join();
  // Must come before the joins, as the holders spin until they see it.
  release = true;
  for (auto& holder : holders) holder.join();
  EXPECT_EQ(extra, 0);
  // Threads take numbers in no fixed order. Sorted, slot 0 must hold 2, slot 1 must hold 3 and so
  // on up to kMaxThreads, which shows that no number was given twice or skipped.
  std::sort(numbers.begin(), numbers.end() - 1);
  for (rt::LONG n = 2; n <= rt::kMaxThreads; ++n) EXPECT_EQ(numbers[std::size_t(n - 2)], n);
}

TEST(Threads, PostToANumberThatIsNoRuntimeThreadQueuesNothing) {
  // The refusal of 40 rests on earlier tests having joined their threads, since an ended thread
  // gives its number back.
  for (rt::LONG thread : {-1, 65, 1000, 40}) {
    EXPECT_FALSE(rt::Post(rt::EVENT::CloseWindow, 0, thread)) << thread;
  }
  // Nothing reached this thread's queue: the first event of a new window is OpenWindow.
  OpenWindow window;
  const Seen seen = RunLoop([](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) rt::Post(rt::EVENT::CloseWindow, 0, 1);
  });
  const Seen expected{{rt::EVENT::OpenWindow, 0}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
}

// Runs `post` with the number of a runtime thread that has no window yet; once it returns,
// that thread opens a window, runs `on_open` in it and then its event loop. What the loop
// saw is returned.
Seen PostToAThreadThenRunItsLoop(const std::function<void(rt::LONG worker)>& post,
                                 const std::function<void(OpenWindow&)>& on_open = {}) {
  // 0 means not yet known here, which works because a thread that gets a number never gets 0. The
  // two atomics form a handshake: the worker publishes its number and waits, the caller posts, and
  // only then does the worker open its window.
  std::atomic<rt::LONG> worker_number{0};
  std::atomic<bool> posted{false};
  Seen seen;
  std::thread worker([&] {
    worker_number = rt::ThreadNumber();
    while (!posted) std::this_thread::yield();
    OpenWindow window;
    if (on_open) on_open(window);
    // The callback does nothing, so post or on_open must bring about a CloseWindow event, or the
    // loop never ends. The worker writes seen, and the caller reads it only after the join.
    seen = RunLoop([](rt::LONG, rt::LONG, std::size_t) {});
  });
  while (worker_number == 0) std::this_thread::yield();
  post(worker_number);
  posted = true;
  worker.join();
  return seen;
}

TEST(Threads, PostToAThreadWithoutALoopIsKeptForIt) {
  const Seen seen = PostToAThreadThenRunItsLoop([](rt::LONG worker) {
    EXPECT_TRUE(rt::Post(dirwatch::FileChangedEvent, 3, worker));
    // Posted last, because the loop ends with CloseWindow and would leave anything behind it
    // unread.
    EXPECT_TRUE(rt::Post(rt::EVENT::CloseWindow, 0, worker));
  });
  const Seen expected{
      {rt::EVENT::OpenWindow, 0}, {dirwatch::FileChangedEvent, 3}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected) << "kept behind the window's first event, OpenWindow";
}

TEST(Threads, PastTheBoundAPostFailsAndSaysSoAndWhatWaitsIsKept) {
  const Seen seen = PostToAThreadThenRunItsLoop(
      [](rt::LONG worker) {
        int queued = 0;
        for (rt::LONG i = 0; i < rt::kMaxWaitingEvents; ++i) {
          if (rt::Post(dirwatch::FileChangedEvent, i, worker)) ++queued;
        }
        EXPECT_EQ(queued, rt::kMaxWaitingEvents);
        EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
        // The control -1 is used by no queued event, so this post would stand out in seen if it
        // were kept after all.
        EXPECT_FALSE(rt::Post(dirwatch::FileChangedEvent, -1, worker));
        EXPECT_EQ(rt::ErrorCode(), rt::kQueueFull);
        // An event that is not waiting yet cannot be folded into another, so it needs room in the
        // queue and fails in the same way as a plain post.
        EXPECT_FALSE(rt::PostUnlessWaiting(2185, 0, worker, 1, 10));
        EXPECT_EQ(rt::ErrorCode(), rt::kQueueFull);
        // The error follows the latest failure: a number without a thread replaces kQueueFull with
        // kNoSuchThread.
        EXPECT_FALSE(rt::Post(dirwatch::FileChangedEvent, 0, 65));
        EXPECT_EQ(rt::ErrorCode(), rt::kNoSuchThread);
      },
      [](OpenWindow& window) {
        // WM_CLOSE into a full queue: the window's own close still gets through, once.
        for (int i = 0; i < 3; ++i) SendMessageA(window.hwnd(), WM_CLOSE, 0, 0);
      });

  // The two extra events are OpenWindow in front and the single CloseWindow that the three
  // WM_CLOSE messages leave at the end.
  ASSERT_EQ(seen.size(), std::size_t(rt::kMaxWaitingEvents) + 2);
  EXPECT_EQ(seen.front().first, rt::EVENT::OpenWindow);
  bool in_order = true;
  for (rt::LONG i = 0; i < rt::kMaxWaitingEvents; ++i) {
    // Shifted by one, as slot 0 holds OpenWindow: the post with control 0 is expected in slot 1.
    in_order = in_order && seen[static_cast<std::size_t>(i) + 1] ==
                               std::pair<rt::LONG, rt::LONG>{dirwatch::FileChangedEvent, i};
  }
  EXPECT_TRUE(in_order) << "every queued post, in order";
  EXPECT_EQ(seen.back().first, rt::EVENT::CloseWindow);
}

// The fourth argument tells the windows apart and the fifth is how many equal events may wait for
// one. Of 50 reports for window 11, three are queued and 47 are folded into them, yet each call
// returns true. Windows 11 and 22 give three each and window 33 gives one, so seven events arrive.
// Thread 0 reaches the calling thread, whose own loop reads them.
TEST(Threads, PostUnlessWaitingFoldsPerWindowUntilTheEventsAreRead) {
  OpenWindow window;
  for (int report = 0; report < 50; ++report) {
    EXPECT_TRUE(rt::PostUnlessWaiting(dirwatch::FileChangedEvent, 0, 0, 11, 3));
    EXPECT_TRUE(rt::PostUnlessWaiting(dirwatch::FileChangedEvent, 0, 0, 22, 3));
  }
  EXPECT_TRUE(rt::PostUnlessWaiting(dirwatch::FileChangedEvent, 0, 0, 33, 0))
      << "enough below 1 counts as 1";
  EXPECT_TRUE(rt::PostUnlessWaiting(dirwatch::FileChangedEvent, 0, 0, 33, 0));
  rt::Post(rt::EVENT::CloseWindow);
  const Seen seen = RunLoop([](rt::LONG, rt::LONG, std::size_t) {});
  EXPECT_EQ(std::count(seen.begin(), seen.end(),
                       std::pair<rt::LONG, rt::LONG>{dirwatch::FileChangedEvent, 0}),
            3 + 3 + 1);
}

// Child runs of this exe (main.cpp) whose main body returns while other threads still use
// the runtime. The process must end by itself, with code 0; a run still going after the
// limit hangs (a process that ends does so well within it). Many runs, several at once, as
// the hang needs the ending thread to meet another at the wrong moment.
struct EndCase {
  const char* name;
  const char* argument;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class ProcessEnd : public testing::TestWithParam<EndCase> {};

// Keeps up to kAtOnce children running, sleeps until one ends or the nearest deadline passes, then
// collects every run that is finished or overdue and starts new ones in their place. Failures are
// counted and judged at the end, so one bad run does not stop the rest.
TEST_P(ProcessEnd, EveryRunEndsByItselfWithCodeZero) {
  constexpr int kRuns = 40;
  // Has to stay within the 64 handles that WaitForMultipleObjects accepts in one call.
  constexpr std::size_t kAtOnce = 10;
  constexpr ULONGLONG kLimitMs = 8000;
  char exe[MAX_PATH]{};
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);

  struct Run {
    windriver::Process process;
    ULONGLONG deadline;
  };
  std::list<Run> running;
  int launched = 0, hung = 0;
  std::map<DWORD, int> other_codes;  // exit code: runs
  while (launched < kRuns || !running.empty()) {
    while (launched < kRuns && running.size() < kAtOnce) {
      running.push_back(
          {windriver::Process::Launch(exe, GetParam().argument), GetTickCount64() + kLimitMs});
      ++launched;
    }
    std::vector<HANDLE> handles;
    // The list is never empty here: either a run was left over from the last round or the loop
    // above has just started one.
    ULONGLONG nearest = running.front().deadline;
    for (const Run& run : running) {
      handles.push_back(run.process.handle());
      nearest = std::min(nearest, run.deadline);
    }
    const ULONGLONG now = GetTickCount64();
    // Which handle woke the wait does not matter, as the loop below polls each run. With the
    // nearest deadline at 9000 and the clock at 8400 it waits at most 600 ms. A deadline already
    // past gives 0, because the unsigned difference would wrap to a huge wait.
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                           nearest > now ? static_cast<DWORD>(nearest - now) : 0);
    for (auto run = running.begin(); run != running.end();) {
      if (const auto code = run->process.WaitForExit(windriver::Timeout(0))) {
        if (*code != 0) ++other_codes[*code];
      } else if (GetTickCount64() >= run->deadline) {
        // A hung run is ended by force and counted here only, so its exit code never reaches
        // other_codes.
        ++hung;
        run->process.Terminate();
      } else {
        // Only a run that is still going is stepped over. The others are erased, and erase already
        // returns the one after.
        ++run;
        continue;
      }
      run = running.erase(run);
    }
  }
  std::string codes;
  for (const auto& [code, runs] : other_codes)
    codes += " " + std::to_string(runs) + " x code " + std::to_string(code);
  std::printf("%d of %d runs hung;%s\n", hung, kRuns,
              codes.empty() ? " all ended with 0" : codes.c_str());
  EXPECT_EQ(hung, 0) << "of " << kRuns << " runs";
  EXPECT_TRUE(other_codes.empty()) << "runs that ended with another code:" << codes;
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ProcessEnd,
    testing::Values(EndCase{"ThreadsThatTookNumbersEnding", "--end-while-threads-end"},
                    EndCase{"ThreadsPostingToThreadOne", "--end-while-threads-post"}),
    [](const testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

}  // namespace
