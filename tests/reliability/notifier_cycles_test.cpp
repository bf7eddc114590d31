// The notifier started and stopped thousands of times in one process, with and without a
// change in flight, and stopped while its wait thread is blocked sending to the stopping
// thread: nothing may leak, hang, or be used after it was closed.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "cnotifcl.h"
#include "file_changed_event.h"
#include "rt/rt.h"
#include "test_support/sent_messages.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace {

using namespace std::chrono_literals;
using test::ServiceSentMessages;

constexpr rt::LONG kFileChangedEvent = dirwatch::FileChangedEvent;
constexpr rt::LONG kSizeFilter = FILE_NOTIFY_CHANGE_SIZE;

// Turns a hang into a clear failure: when an armed step does not end in time, the test
// process reports which one and ends, since a hung thread cannot be failed any other way.
class Watchdog {
 public:
  explicit Watchdog(DWORD limit_ms) : limit_ms_(limit_ms), thread_([this] { Watch(); }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    stop_.store(true);
    thread_.join();
  }
  void Arm(const char* what, int round) {
    what_ = what;
    round_.store(round);
    armed_at_.store(GetTickCount64());
  }
  void Disarm() { armed_at_.store(0); }

 private:
  void Watch() {
    while (!stop_.load()) {
      Sleep(50);
      const ULONGLONG armed_at = armed_at_.load();
      if (armed_at != 0 && GetTickCount64() - armed_at > limit_ms_) {
        std::fprintf(stderr, "DEADLOCK: %s in round %d did not return within %lu ms\n", what_,
                     round_.load(), static_cast<unsigned long>(limit_ms_));
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    }
  }

  const DWORD limit_ms_;
  std::atomic<bool> stop_{false};
  std::atomic<ULONGLONG> armed_at_{0};
  std::atomic<int> round_{0};
  const char* what_ = "";
  std::thread thread_;
};

class NotifierCycles : public testing::Test {
 protected:
  void SetUp() override {
    rt::BindWindow(&window_, "RELWINDOW", "$WINDOW", 0);
    rt::Open(window_);
    rt::SetTarget(nullptr, 0);
    hwnd_ = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
    ASSERT_NE(hwnd_, nullptr);
    cnotifcl::Link(notifier_);
  }
  void TearDown() override {
    notifier_.KILL();
    rt::Close(window_);
    rt::ReleaseWindow(&window_);
  }

  rt::BYTE Init() {
    return notifier_.INIT(rt::ThreadNumber(), kFileChangedEvent, dir_.path().c_str(), kSizeFilter,
                          0, 1);
  }

  // Counts can lag a moment behind a thread's end; wait for them, bounded.
  static bool SettlesAt(DWORD handles, std::size_t threads, DWORD* seen_handles,
                        std::size_t* seen_threads) {
    const ULONGLONG deadline = GetTickCount64() + 5000;
    do {
      *seen_handles = windriver::OwnHandleCount();
      *seen_threads = windriver::ThreadCount(GetCurrentProcessId());
      if (*seen_handles == handles && *seen_threads == threads) return true;
      ServiceSentMessages();
      Sleep(20);
    } while (GetTickCount64() < deadline);
    return false;
  }

  void CycleAndCompareWithBaseline(bool writer_running);

  windriver::TempDir dir_{"rel-notifier"};
  const std::string file_ = dir_.File("growing.txt");
  rt::Window* window_ = nullptr;
  HWND hwnd_ = nullptr;
  CNOTIFCLTYPE notifier_{};
};

void NotifierCycles::CycleAndCompareWithBaseline(bool writer_running) {
  constexpr int kCycles = 2000;
  win32::UniqueFile file = windriver::OpenForAppend(file_);
  ASSERT_TRUE(file);

  Watchdog watchdog(15000);
  // Warm-up: whatever the runtime, the system and the first extra thread create once stays
  // out of the baseline.
  ASSERT_EQ(Init(), 0);
  notifier_.KILL();
  std::thread([] {}).join();
  const DWORD base_handles = windriver::OwnHandleCount();
  const std::size_t base_threads = windriver::ThreadCount(GetCurrentProcessId());

  std::atomic<bool> stop_writer{false};
  std::atomic<long> appends{0};
  std::thread writer;
  if (writer_running) {
    writer = std::thread([&] {
      while (!stop_writer.load()) {
        if (windriver::Append(file.get())) appends.fetch_add(1);
        Sleep(1);
      }
    });
  }

  int failed_inits = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    watchdog.Arm("INIT/KILL", cycle);
    if (Init() != 0) ++failed_inits;
    // Let a change that is already reported reach the window now and then, so that some
    // cycles end with a message handled and some with one still being sent.
    if (cycle % 2 == 0) ServiceSentMessages();
    notifier_.KILL();
    watchdog.Disarm();
  }

  stop_writer.store(true);
  if (writer.joinable()) writer.join();
  EXPECT_EQ(failed_inits, 0);
  if (writer_running) {
    EXPECT_GT(appends.load(), 0);
  }

  // The writer has ended: everything as at the baseline.
  const std::size_t expected_threads = base_threads;
  DWORD handles = 0;
  std::size_t threads = 0;
  EXPECT_TRUE(SettlesAt(base_handles, expected_threads, &handles, &threads))
      << "after " << kCycles << " cycles: handles " << handles << " (baseline " << base_handles
      << "), threads " << threads << " (expected " << expected_threads << ")";
  std::printf("%d cycles, %ld appends; handles %lu -> %lu, threads %zu -> %zu\n", kCycles,
              appends.load(), static_cast<unsigned long>(base_handles),
              static_cast<unsigned long>(handles), base_threads, threads);
}

TEST_F(NotifierCycles, ThousandsOfInitKillCyclesLeakNoHandleOrThread) {
  CycleAndCompareWithBaseline(false);
}

TEST_F(NotifierCycles, ThousandsOfInitKillCyclesWithChangesInFlightLeakNothing) {
  CycleAndCompareWithBaseline(true);
}

// KILL while another thread appends without pause, so the notification is signalled again
// at every wake-up of the wait thread: every KILL returns while the writer still runs.
TEST_F(NotifierCycles, KillUnderAWriterThatNeverPausesReturnsEveryTime) {
  constexpr int kRounds = 200;
  win32::UniqueFile file = windriver::OpenForAppend(file_);
  ASSERT_TRUE(file);
  std::atomic<bool> stop_writer{false};
  std::atomic<long> appends{0};
  std::thread writer([&] {
    while (!stop_writer.load()) {
      if (windriver::Append(file.get())) appends.fetch_add(1);
    }
  });

  Watchdog watchdog(10000);
  int writer_ran_through = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(Init(), 0) << "round " << round;
    test::ServiceSentMessagesFor(5ms);  // round trips under way
    const long before = appends.load();
    watchdog.Arm("KILL under a writer", round);
    notifier_.KILL();
    watchdog.Disarm();
    ASSERT_EQ(notifier_.THREADHANDLE, nullptr);
    // The writer went on across the KILL; on a loaded machine its next append may lag.
    const ULONGLONG limit = GetTickCount64() + 2000;
    while (appends.load() == before && GetTickCount64() < limit) Sleep(1);
    if (appends.load() > before) ++writer_ran_through;
  }
  stop_writer.store(true);
  writer.join();
  EXPECT_EQ(writer_ran_through, kRounds) << "the writer paused during some KILL";
  std::printf("%d KILLs under a writer, %ld appends\n", kRounds, appends.load());
}

// KILL while the wait thread is, or is about to be, inside SendMessageA to the thread that
// runs KILL. The rounds vary the moment: before the change is reported, while the send is
// pending, and right after one send was handled and another change followed.
TEST_F(NotifierCycles, KillRacingTheWaitThreadsSendNeverHangsOrReusesHandles) {
  constexpr int kRounds = 1000;
  win32::UniqueFile file = windriver::OpenForAppend(file_);
  ASSERT_TRUE(file);
  const auto original_proc = GetWindowLongPtrA(hwnd_, GWLP_WNDPROC);

  Watchdog watchdog(10000);
  int pending_at_kill = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(Init(), 0) << "round " << round;
    const HANDLE notification = notifier_.WAITSTRUCT.NOTIFHANDLE;
    const HANDLE stop_event = notifier_.WAITSTRUCT.HEVENT;
    const HANDLE thread = notifier_.THREADHANDLE;
    // Our own reference to the wait thread, to see whether it has ended after KILL.
    HANDLE own = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own,
                                SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0));
    win32::UniqueKernelHandle wait_thread(own);

    ASSERT_TRUE(windriver::Append(file.get()));
    switch (round % 4) {
      case 0:  // KILL at once: the change may not even be reported yet
        break;
      case 1:  // KILL while the send is pending on this thread
      case 3: {
        test::AwaitSentMessage(2s);
        if (round % 4 == 3) {  // handle that one, then change again
          ServiceSentMessages();
          ASSERT_TRUE(windriver::Append(file.get()));
        }
        break;
      }
      default:  // 2: KILL a moment after the change
        Sleep(1);
        break;
    }
    if (test::SentMessagePending()) ++pending_at_kill;

    watchdog.Arm("KILL", round);
    notifier_.KILL();
    watchdog.Disarm();

    ASSERT_EQ(WaitForSingleObject(wait_thread.get(), 0), WAIT_OBJECT_0)
        << "round " << round << ": the wait thread still runs after KILL";
    DWORD exit_code = STILL_ACTIVE;
    GetExitCodeThread(wait_thread.get(), &exit_code);
    EXPECT_EQ(exit_code, 0u) << "round " << round;
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(notification, &flags)) << "round " << round;
    EXPECT_FALSE(GetHandleInformation(stop_event, &flags)) << "round " << round;
    EXPECT_FALSE(GetHandleInformation(thread, &flags)) << "round " << round;
    ASSERT_EQ(notifier_.WAITSTRUCT.NOTIFHANDLE, nullptr);
    ASSERT_EQ(notifier_.WAITSTRUCT.HEVENT, nullptr);
    ASSERT_EQ(notifier_.WAITSTRUCT.HWND, nullptr);
    ASSERT_EQ(notifier_.THREADHANDLE, nullptr);
    ASSERT_EQ(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC), original_proc) << "round " << round;
    // A send still queued was for the unhooked window now: it reaches its own procedure.
    ServiceSentMessages();
  }
  std::printf("%d rounds, %d with the wait thread's send pending at KILL\n", kRounds,
              pending_at_kill);
  EXPECT_GT(pending_at_kill, kRounds / 8) << "the race was hardly ever reached";
}

}  // namespace
