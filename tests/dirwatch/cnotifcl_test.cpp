// The notifier class in-process: a real runtime window on the test thread, a temporary
// directory, and the runtime event loop read through test::WaitForEvent.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "cnotifcl.h"
#include "file_changed_event.h"
#include "rt/rt.h"
#include "test_support/event_wait.h"
#include "test_support/import_patch.h"
#include "test_support/sent_messages.h"
#include "win32/error_text.h"
#include "win32/unique_handle.h"
#include "windriver/files.h"
#include "windriver/process_stats.h"

namespace {

using namespace std::chrono_literals;

constexpr rt::LONG kChangeEvent = dirwatch::FileChangedEvent;
constexpr rt::LONG kSizeFilter = FILE_NOTIFY_CHANGE_SIZE;
constexpr auto kEventTimeout = 5s;  // only turns a lost event into a failure
constexpr auto kQuiet = 500ms;      // how long "no further event" is watched for
constexpr UINT kProbeMessage = WM_APP + 7;
constexpr LRESULT kProbeResult = 0x1234;

// A procedure put under the notifier: it answers kProbeMessage and counts what reaches it.
std::atomic<int> probe_calls{0};
std::atomic<UINT> probe_watched_message{0};
std::atomic<int> probe_watched_calls{0};
WNDPROC probe_next = nullptr;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kProbeMessage) {
    ++probe_calls;
    return kProbeResult + static_cast<LRESULT>(wparam) + lparam;
  }
  if (message != 0 && message == probe_watched_message) ++probe_watched_calls;
  return CallWindowProcA(probe_next, hwnd, message, wparam, lparam);
}

WNDPROC ProcOf(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

WNDPROC SubclassProc() { return &CNOTIFCLTYPE::SUBCLASSPROC; }

bool HasEntry(HWND hwnd) {
  cnotifcl::ListLock lock;
  GLO::HWNDQ.buffer.HWND = hwnd;
  GLO::HWNDQ.Get();
  return rt::ErrorCode() == 0;
}

void ExpectHoldsNothing(const CNOTIFCLTYPE& notifier) {
  EXPECT_EQ(notifier.WAITSTRUCT.HWND, nullptr);
  EXPECT_EQ(notifier.WAITSTRUCT.NOTIFHANDLE, nullptr);
  EXPECT_EQ(notifier.WAITSTRUCT.HEVENT, nullptr);
  EXPECT_EQ(notifier.THREADHANDLE, nullptr);
}

class NotifierTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rt::BindWindow(&window_, "NOTIFIERTEST", "$WINDOW", 0);
    rt::BindWindow(&second_window_, "NOTIFIERTEST", "$WINDOW", 0);
  }
  static void TearDownTestSuite() {
    rt::ReleaseWindow(&second_window_);
    rt::ReleaseWindow(&window_);
  }

  void SetUp() override {
    rt::Open(window_);
    rt::SetTarget(nullptr, 0);
    hwnd_ = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
    ASSERT_NE(hwnd_, nullptr);
    window_proc_ = ProcOf(hwnd_);
    test::DrainEvents();
    rt::Clear(notifier_);
    cnotifcl::Link(notifier_);
  }

  void TearDown() override {
    rt::SetTarget(nullptr, 0);
    notifier_.KILL();
    rt::Close(second_window_);
    rt::Close(window_);
    test::DrainEvents();
  }

  rt::BYTE Init(const std::string& dir, rt::LONG autoreset) {
    return notifier_.INIT(rt::ThreadNumber(), kChangeEvent, dir.c_str(), kSizeFilter, 0, autoreset);
  }

  // Puts ProbeProc under whatever the window has now.
  void InstallProbe(UINT watched_message = 0) {
    probe_calls = 0;
    probe_watched_calls = 0;
    probe_watched_message = watched_message;
    probe_next = ProcOf(hwnd_);
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProbeProc));
  }
  void RemoveProbe() {
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(probe_next));
  }

  static rt::Window* window_;
  static rt::Window* second_window_;
  HWND hwnd_ = nullptr;
  WNDPROC window_proc_ = nullptr;
  CNOTIFCLTYPE notifier_;
  windriver::TempDir dir_{"cnotifcl"};
};

rt::Window* NotifierTest::window_ = nullptr;
rt::Window* NotifierTest::second_window_ = nullptr;

int CountOf(const std::vector<rt::LONG>& events, rt::LONG event) {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

TEST_F(NotifierTest, InitHooksTheWindowAndFillsEveryMember) {
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  EXPECT_EQ(notifier_.WAITSTRUCT.HWND, hwnd_);
  EXPECT_EQ(notifier_.WAITSTRUCT.WMSG,
            static_cast<rt::LONG>(RegisterWindowMessageA(dir_.path().c_str())));
  EXPECT_EQ(notifier_.WAITSTRUCT.AUTORESET, 1);
  EXPECT_NE(notifier_.WAITSTRUCT.HEVENT, nullptr);
  EXPECT_NE(notifier_.WAITSTRUCT.NOTIFHANDLE, nullptr);
  EXPECT_NE(notifier_.WAITSTRUCT.NOTIFHANDLE, INVALID_HANDLE_VALUE);
  EXPECT_NE(notifier_.THREADHANDLE, nullptr);
  EXPECT_EQ(ProcOf(hwnd_), SubclassProc());
  ASSERT_TRUE(HasEntry(hwnd_));
  EXPECT_EQ(GLO::HWNDQ.buffer.CWEVENT, kChangeEvent);
  EXPECT_EQ(GLO::HWNDQ.buffer.CWTHREAD, rt::ThreadNumber());
  EXPECT_EQ(GLO::HWNDQ.buffer.SAVEDPROC, window_proc_);

  notifier_.KILL();
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_FALSE(HasEntry(hwnd_));
  // The message stays registered and AUTORESET keeps its value.
  EXPECT_NE(notifier_.WAITSTRUCT.WMSG, 0);
  EXPECT_EQ(notifier_.WAITSTRUCT.AUTORESET, 1);
}

TEST_F(NotifierTest, WithAutoresetEveryChangeGivesOneEvent) {
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  for (int change = 0; change < 4; ++change) {
    windriver::AppendTo(dir_.File("watched.txt"));
    EXPECT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout)) << "change " << change;
    EXPECT_EQ(CountOf(test::RunLoopFor(kQuiet), kChangeEvent), 0) << "change " << change;
  }
}

TEST_F(NotifierTest, WithoutAutoresetOnlyTheFirstChangeIsReported) {
  ASSERT_EQ(Init(dir_.path(), 0), 0);
  windriver::AppendTo(dir_.File("watched.txt"));
  ASSERT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout));
  ASSERT_EQ(WaitForSingleObject(notifier_.THREADHANDLE, 5000), WAIT_OBJECT_0);
  DWORD exit_code = 1;
  GetExitCodeThread(notifier_.THREADHANDLE, &exit_code);
  EXPECT_EQ(exit_code, 0u);

  windriver::AppendTo(dir_.File("watched.txt"));
  EXPECT_EQ(CountOf(test::RunLoopFor(kQuiet), kChangeEvent), 0);
  EXPECT_EQ(ProcOf(hwnd_), SubclassProc()) << "the window stays hooked until KILL";
  EXPECT_TRUE(HasEntry(hwnd_));

  notifier_.KILL();
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
}

TEST_F(NotifierTest, OwnLevelOnlyIgnoresChangesInSubdirectories) {
  const std::string sub = dir_.File("sub");
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  windriver::AppendTo(sub + "\\inner.txt");
  EXPECT_FALSE(test::WaitForEvent(kChangeEvent, kQuiet));
  // The watch itself is alive: a change on its own level is reported.
  windriver::AppendTo(dir_.File("watched.txt"));
  EXPECT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout));
}

TEST_F(NotifierTest, KillOnAnInstanceThatHoldsNothingDoesNothing) {
  const std::size_t entries = GLO::HWNDQ.Records();
  notifier_.KILL();
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_EQ(GLO::HWNDQ.Records(), entries);

  ASSERT_EQ(Init(dir_.path(), 1), 0);
  notifier_.KILL();
  const CNOTIFCLTYPE after_first = notifier_;
  notifier_.KILL();
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(std::memcmp(&after_first, &notifier_, sizeof notifier_), 0);
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_EQ(GLO::HWNDQ.Records(), entries);
}

TEST_F(NotifierTest, InitOnAMissingDirectoryFailsAndLeavesEverythingAsBefore) {
  InstallProbe();
  const WNDPROC before = ProcOf(hwnd_);
  const std::size_t entries = GLO::HWNDQ.Records();
  const DWORD handles = windriver::OwnHandleCount();

  EXPECT_EQ(Init(dir_.File("missing"), 1), 3);
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(ProcOf(hwnd_), before);
  EXPECT_EQ(GLO::HWNDQ.Records(), entries);
  EXPECT_FALSE(HasEntry(hwnd_));
  EXPECT_EQ(windriver::OwnHandleCount(), handles) << "the stop event is released on failure";
  RemoveProbe();
}

TEST_F(NotifierTest, RegisteredMessageFromAnotherThreadPostsTheEvent) {
  InstallProbe();
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  const UINT registered = RegisterWindowMessageA(dir_.path().c_str());
  probe_watched_message = registered;

  struct Case {
    WPARAM wparam;
    LPARAM lparam;
  };
  const Case cases[] = {{0, 0}, {1, 2}, {~WPARAM{0}, -1}, {0x8000, 0x7fffffff}};
  for (const Case& c : cases) {
    std::thread sender([&] { SendMessageA(hwnd_, registered, c.wparam, c.lparam); });
    EXPECT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout))
        << "wparam " << c.wparam << " lparam " << c.lparam;
    sender.join();
  }
  EXPECT_EQ(probe_watched_calls, 4) << "the registered message goes on to the previous procedure";
  notifier_.KILL();
  EXPECT_EQ(ProcOf(hwnd_), &ProbeProc) << "KILL puts back the procedure from before INIT";
  RemoveProbe();
}

TEST_F(NotifierTest, OtherMessagesPassThroughWithThePreviousResult) {
  InstallProbe();
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  LRESULT from_thread = 0;
  std::thread sender([&] { from_thread = SendMessageA(hwnd_, kProbeMessage, 3, 4); });
  const auto events = test::RunLoopFor(300ms);
  sender.join();
  EXPECT_EQ(from_thread, kProbeResult + 7);
  EXPECT_EQ(SendMessageA(hwnd_, kProbeMessage, 10, 20), kProbeResult + 30);
  EXPECT_EQ(probe_calls, 2);
  EXPECT_EQ(CountOf(events, kChangeEvent), 0);
  EXPECT_EQ(CountOf(test::RunLoopFor(100ms), kChangeEvent), 0);
  notifier_.KILL();
  RemoveProbe();
}

TEST_F(NotifierTest, StopFlagOrAMissingEntrySwallowsMessages) {
  InstallProbe();
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  const UINT registered = RegisterWindowMessageA(dir_.path().c_str());

  STOPHWNDQ = 1;
  EXPECT_EQ(SendMessageA(hwnd_, kProbeMessage, 0, 0), 1);
  EXPECT_EQ(SendMessageA(hwnd_, registered, 0, 0), 1);
  STOPHWNDQ = 0;
  EXPECT_EQ(probe_calls, 0);
  EXPECT_EQ(CountOf(test::RunLoopFor(200ms), kChangeEvent), 0);

  EXPECT_EQ(SendMessageA(hwnd_, kProbeMessage, 0, 0), kProbeResult);
  EXPECT_EQ(probe_calls, 1);

  // A window without an entry: the message reaches no procedure either.
  HWND unhooked =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(unhooked, nullptr);
  EXPECT_EQ(CNOTIFCLTYPE::SUBCLASSPROC(unhooked, WM_GETTEXTLENGTH, 0, 0), 1);
  DestroyWindow(unhooked);

  notifier_.KILL();
  RemoveProbe();
}

TEST_F(NotifierTest, TheSamePathTextGivesTheSameMessage) {
  CNOTIFCLTYPE second;
  rt::Clear(second);
  cnotifcl::Link(second);
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  rt::Open(second_window_);
  ASSERT_EQ(
      second.INIT(rt::ThreadNumber(), kChangeEvent + 1, dir_.path().c_str(), kSizeFilter, 0, 1), 0);
  EXPECT_NE(second.WAITSTRUCT.HWND, notifier_.WAITSTRUCT.HWND);
  EXPECT_EQ(second.WAITSTRUCT.WMSG, notifier_.WAITSTRUCT.WMSG);
  windriver::TempDir other{"cnotifcl"};
  EXPECT_NE(static_cast<rt::LONG>(RegisterWindowMessageA(other.path().c_str())),
            notifier_.WAITSTRUCT.WMSG);

  // Both instances watch the same directory: one change reaches both windows' events.
  windriver::AppendTo(dir_.File("watched.txt"));
  bool first_seen = false, second_seen = false;
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while ((!first_seen || !second_seen) && GetTickCount64() < deadline) {
    for (rt::LONG event : test::RunLoopFor(100ms)) {
      first_seen = first_seen || event == kChangeEvent;
      second_seen = second_seen || event == kChangeEvent + 1;
    }
  }
  EXPECT_TRUE(first_seen);
  EXPECT_TRUE(second_seen);

  // Whatever the current target, KILL unhooks its own window.
  rt::SetTarget(window_, 0);
  second.KILL();
  rt::SetTarget(second_window_, 0);
  notifier_.KILL();
  rt::SetTarget(nullptr, 0);
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_FALSE(HasEntry(hwnd_));
}

TEST_F(NotifierTest, KillPutsBackTheHookedWindowsProcedureWhateverTheTarget) {
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  // A window opened later is the thread's last-opened one, the caller's target now.
  rt::Open(second_window_);
  rt::SetTarget(second_window_, 0);
  const HWND second = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
  const WNDPROC second_proc = ProcOf(second);
  rt::SetTarget(nullptr, 0);

  notifier_.KILL();
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_EQ(ProcOf(second), second_proc);
  EXPECT_FALSE(HasEntry(hwnd_));
}

// A caller that slips: a second INIT for a window another instance hooks (on SUBCLASSPROC,
// or under a procedure put on top of it since), or INIT again on an instance still
// watching. A change is then reported once, by the one wait thread that watches; after the
// KILLs no handle or thread is left beyond the baseline, no entry, and the window is on its
// own procedure, answering its own messages.
struct SlipCase {
  const char* name;
  enum { kSecondInstance, kSecondInstanceUnderAnotherHook, kInitAgain, kInitAgainElsewhere } slip;
};

void PrintTo(const SlipCase& c, std::ostream* out) { *out << c.name; }

class NotifierSlip : public NotifierTest, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(NotifierSlip, LeavesOneWatchAndNothingBehind) {
  // What a first cycle makes once (the message, a first report and re-arm, the loop
  // helpers' thread) is counted out.
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  windriver::AppendTo(dir_.File("watched.txt"));
  ASSERT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout));
  test::RunLoopFor(100ms);
  notifier_.KILL();
  const std::size_t entries = GLO::HWNDQ.Records();
  const DWORD handles = windriver::OwnHandleCount();
  const std::size_t threads = windriver::ThreadCount(GetCurrentProcessId());

  CNOTIFCLTYPE second;
  cnotifcl::Link(second);
  const windriver::TempDir other{"cnotifcl"};
  const auto init_second = [&] {
    return second.INIT(rt::ThreadNumber(), kChangeEvent + 1, other.path().c_str(), kSizeFilter, 0,
                       1);
  };
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  switch (GetParam().slip) {
    case SlipCase::kSecondInstance:
      EXPECT_EQ(init_second(), 3);
      ExpectHoldsNothing(second);
      EXPECT_EQ(ProcOf(hwnd_), SubclassProc());
      second.KILL();
      break;
    case SlipCase::kSecondInstanceUnderAnotherHook:
      InstallProbe();
      EXPECT_EQ(init_second(), 3);
      ExpectHoldsNothing(second);
      EXPECT_EQ(ProcOf(hwnd_), &ProbeProc);
      second.KILL();
      RemoveProbe();
      break;
    case SlipCase::kInitAgain:
      ASSERT_EQ(Init(dir_.path(), 1), 0);
      break;
    case SlipCase::kInitAgainElsewhere: {
      // The thread's last-opened window is the target now.
      rt::Open(second_window_);
      ASSERT_EQ(Init(dir_.path(), 1), 0);
      const HWND elsewhere = notifier_.WAITSTRUCT.HWND;
      EXPECT_NE(elsewhere, hwnd_);
      EXPECT_EQ(ProcOf(hwnd_), window_proc_) << "the first window is let go at once";
      EXPECT_FALSE(HasEntry(hwnd_));
      notifier_.KILL();
      EXPECT_NE(ProcOf(elsewhere), SubclassProc());
      rt::Close(second_window_);
      ASSERT_EQ(Init(dir_.path(), 1), 0);
      break;
    }
  }
  ASSERT_TRUE(HasEntry(hwnd_));
  EXPECT_EQ(GLO::HWNDQ.buffer.SAVEDPROC, window_proc_);
  EXPECT_EQ(GLO::HWNDQ.buffer.CWEVENT, kChangeEvent);
  windriver::AppendTo(dir_.File("watched.txt"));
  windriver::AppendTo(other.File("watched.txt"));
  EXPECT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout));
  const auto later = test::RunLoopFor(kQuiet);
  EXPECT_EQ(CountOf(later, kChangeEvent), 0) << "one wait thread watches";
  EXPECT_EQ(CountOf(later, kChangeEvent + 1), 0);

  notifier_.KILL();
  second.KILL();
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_FALSE(HasEntry(hwnd_));
  EXPECT_EQ(GLO::HWNDQ.Records(), entries);
  ASSERT_TRUE(SetWindowTextA(hwnd_, "answers"));
  char title[16]{};
  GetWindowTextA(hwnd_, title, sizeof title);
  EXPECT_STREQ(title, "answers") << "the window answers its own messages";
  EXPECT_EQ(windriver::OwnHandleCount(), handles);
  EXPECT_EQ(windriver::ThreadCount(GetCurrentProcessId()), threads);
}

INSTANTIATE_TEST_SUITE_P(Slips, NotifierSlip,
                         ::testing::Values(SlipCase{"SecondInstanceOnAHookedWindow",
                                                    SlipCase::kSecondInstance},
                                           SlipCase{"SecondInstanceUnderAnotherHook",
                                                    SlipCase::kSecondInstanceUnderAnotherHook},
                                           SlipCase{"InitAgainWhileWatching", SlipCase::kInitAgain},
                                           SlipCase{"InitAgainWhileWatchingAnotherWindow",
                                                    SlipCase::kInitAgainElsewhere}),
                         [](const ::testing::TestParamInfo<SlipCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// INIT with nothing to hook: no window on the chosen thread, or the caller's own window
// closed. It fails before it touches the list or any window.
struct NoWindowCase {
  const char* name;
  enum { kUnusedNumber, kThreadWithoutWindow, kOwnWindowClosed } thread;
};

void PrintTo(const NoWindowCase& c, std::ostream* out) { *out << c.name; }

class NotifierNoWindow : public NotifierTest, public ::testing::WithParamInterface<NoWindowCase> {};

TEST_P(NotifierNoWindow, InitFailsBeforeTouchingTheListOrAWindow) {
  std::atomic<rt::LONG> other_number{0};
  std::atomic<bool> release{false};
  std::thread other;
  rt::LONG thread = rt::ThreadNumber();
  switch (GetParam().thread) {
    case NoWindowCase::kUnusedNumber:
      thread = rt::kMaxThreads;  // the tests never run that many threads
      break;
    case NoWindowCase::kThreadWithoutWindow:
      other = std::thread([&] {
        other_number = rt::ThreadNumber();
        while (!release) Sleep(1);
      });
      while (other_number == 0) Sleep(1);
      thread = other_number;
      break;
    case NoWindowCase::kOwnWindowClosed:
      rt::Close(window_);
      break;
  }
  const std::size_t entries = GLO::HWNDQ.Records();
  const DWORD handles = windriver::OwnHandleCount();

  EXPECT_EQ(notifier_.INIT(thread, kChangeEvent, dir_.path().c_str(), kSizeFilter, 0, 1), 3);
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(GLO::HWNDQ.Records(), entries);
  EXPECT_FALSE(HasEntry(nullptr)) << "an entry keyed 0";
  EXPECT_EQ(windriver::OwnHandleCount(), handles);
  if (GetParam().thread != NoWindowCase::kOwnWindowClosed) {
    EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  }
  // The target is the caller's own again.
  rt::Open(second_window_);
  EXPECT_NE(rt::GetProperty(rt::PROP::Handle), 0);
  release = true;
  if (other.joinable()) other.join();
}

INSTANTIATE_TEST_SUITE_P(
    Threads, NotifierNoWindow,
    ::testing::Values(NoWindowCase{"UnusedThreadNumber", NoWindowCase::kUnusedNumber},
                      NoWindowCase{"ThreadWithoutWindow", NoWindowCase::kThreadWithoutWindow},
                      NoWindowCase{"OwnWindowClosed", NoWindowCase::kOwnWindowClosed}),
    [](const ::testing::TestParamInfo<NoWindowCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A directory below dir whose path is exactly length characters long.
std::string PathOfLength(const std::string& dir, std::size_t length, char fill) {
  std::string path = dir;
  while (path.size() < length) {
    const std::size_t room = length - path.size() - 1;  // less the backslash
    // Parts of at most 100 characters; never leave a last part of none.
    std::size_t part = std::min<std::size_t>(room, 100);
    if (room > 100 && room - part < 2) part -= 2;
    path += '\\' + std::string(part, fill);
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "cannot make " << path.size()
                    << " characters deep: " << win32::ErrorText(GetLastError());
      return path;
    }
  }
  return path;
}

// Paths past the 255 characters of a message name: never message 0, the same message for the
// same path, another for another path.
class NotifierLongPath : public NotifierTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(NotifierLongPath, GivesANonZeroMessageOfItsOwn) {
  const std::size_t length = GetParam();
  const std::string path = PathOfLength(dir_.path(), length, 'a');
  const std::string other = PathOfLength(dir_.path(), length, 'b');
  ASSERT_EQ(path.size(), length);
  ASSERT_EQ(Init(path, 1), 0);
  EXPECT_NE(notifier_.WAITSTRUCT.WMSG, 0);
  if (length <= 255) {
    EXPECT_EQ(notifier_.WAITSTRUCT.WMSG,
              static_cast<rt::LONG>(RegisterWindowMessageA(path.c_str())))
        << "a name the system takes is the path itself";
  }

  CNOTIFCLTYPE same, different;
  rt::Clear(same);
  rt::Clear(different);
  cnotifcl::Link(same);
  cnotifcl::Link(different);
  rt::Open(second_window_);
  ASSERT_EQ(same.INIT(rt::ThreadNumber(), kChangeEvent, path.c_str(), kSizeFilter, 0, 1), 0);
  EXPECT_EQ(same.WAITSTRUCT.WMSG, notifier_.WAITSTRUCT.WMSG);
  same.KILL();
  ASSERT_EQ(different.INIT(rt::ThreadNumber(), kChangeEvent, other.c_str(), kSizeFilter, 0, 1), 0);
  EXPECT_NE(different.WAITSTRUCT.WMSG, notifier_.WAITSTRUCT.WMSG);
  different.KILL();

  // The message that stands for a change is that one, not WM_NULL.
  EXPECT_EQ(SendMessageA(hwnd_, WM_NULL, 0, 0), 0);
  EXPECT_EQ(CountOf(test::RunLoopFor(100ms), kChangeEvent), 0);
  windriver::AppendTo(path + "\\x");  // the longest file path the A functions take: 259
  EXPECT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout));
}

INSTANTIATE_TEST_SUITE_P(Lengths, NotifierLongPath,
                         ::testing::Values(std::size_t{255}, std::size_t{256}, std::size_t{257}),
                         [](const ::testing::TestParamInfo<std::size_t>& param_info) {
                           return "Length" + std::to_string(param_info.param);
                         });

TEST_F(NotifierTest, ANameTheSystemWillNotRegisterFailsBeforeHooking) {
  InstallProbe();
  const WNDPROC before = ProcOf(hwnd_);
  const std::size_t entries = GLO::HWNDQ.Records();
  ASSERT_EQ(RegisterWindowMessageA(""), 0u) << "the system registers no empty name";
  EXPECT_EQ(Init("", 1), 3);
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(notifier_.WAITSTRUCT.WMSG, 0);
  EXPECT_EQ(ProcOf(hwnd_), before);
  EXPECT_EQ(GLO::HWNDQ.Records(), entries);
  RemoveProbe();
}

using FindCloseFunction = BOOL(WINAPI*)(HANDLE);
FindCloseFunction real_find_close = nullptr;
std::atomic<int> invalid_closes{0};

BOOL WINAPI CountingFindClose(HANDLE notification) {
  if (notification == INVALID_HANDLE_VALUE) ++invalid_closes;
  return real_find_close(notification);
}

TEST_F(NotifierTest, KillNeverClosesAFailedOpen) {
  test::ImportPatch patch("FindCloseChangeNotification",
                          reinterpret_cast<const void*>(&CountingFindClose));
  ASSERT_TRUE(patch.found());
  real_find_close = patch.original<FindCloseFunction>();
  invalid_closes = 0;

  // What a failed FindFirstChangeNotificationA leaves: the value of the process's own
  // pseudo-handle, which is no notification.
  notifier_.WAITSTRUCT.NOTIFHANDLE = INVALID_HANDLE_VALUE;
  notifier_.KILL();
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(Init(dir_.File("missing"), 1), 3);
  ExpectHoldsNothing(notifier_);
  EXPECT_EQ(invalid_closes, 0);

  // A real notification is still closed.
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  const HANDLE notification = notifier_.WAITSTRUCT.NOTIFHANDLE;
  notifier_.KILL();
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(notification, &flags));
}

// Reports faster than the loop reads them: at most kWaitingChanges events wait per window,
// the rest fold into them; once read, later reports queue again.
TEST_F(NotifierTest, AStormOfReportsFoldsIntoTheEventsAlreadyWaiting) {
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  CNOTIFCLTYPE second;
  rt::Clear(second);
  cnotifcl::Link(second);
  rt::Open(second_window_);
  ASSERT_EQ(
      second.INIT(rt::ThreadNumber(), kChangeEvent + 1, dir_.path().c_str(), kSizeFilter, 0, 1), 0);
  const HWND second_hwnd = second.WAITSTRUCT.HWND;
  const UINT registered = static_cast<UINT>(notifier_.WAITSTRUCT.WMSG);
  // Neither watch reports anything here: the messages stand for its reports.
  for (int report = 0; report < 500; ++report) {
    SendMessageA(hwnd_, registered, 0, 0);
    SendMessageA(second_hwnd, registered, 0, 0);
  }
  const auto events = test::RunLoopFor(300ms);
  EXPECT_EQ(CountOf(events, kChangeEvent), cnotifcl::kWaitingChanges);
  EXPECT_EQ(CountOf(events, kChangeEvent + 1), cnotifcl::kWaitingChanges) << "each window its own";

  for (int report = 0; report < 3; ++report) SendMessageA(hwnd_, registered, 0, 0);
  EXPECT_EQ(CountOf(test::RunLoopFor(300ms), kChangeEvent), 3);
  second.KILL();
}

// The wait thread's messages that reach the window after KILL has unhooked it: sent after
// the stop, or in flight when it was set.
std::atomic<int> sent_after_unhook{0};
std::atomic<bool> hwnd_cleared_while_sending{false};
const CNOTIFCLTYPE* watched_notifier = nullptr;
UINT unhook_watched_message = 0;
WNDPROC unhook_next = nullptr;

LRESULT CALLBACK AfterUnhookProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != 0 && message == unhook_watched_message &&
      ProcOf(hwnd) == &AfterUnhookProc) {  // not hooked: KILL has begun
    ++sent_after_unhook;
    // The sender is blocked in SendMessageA right now, so its thread has not ended.
    if (watched_notifier->WAITSTRUCT.HWND == nullptr) hwnd_cleared_while_sending = true;
  }
  return CallWindowProcA(unhook_next, hwnd, message, wparam, lparam);
}

TEST_F(NotifierTest, UnderAWriterKillStopsTheWaitThreadAtItsNextWakeUp) {
  constexpr int kRounds = 20;
  win32::UniqueFile file = windriver::OpenForAppend(dir_.File("growing.txt"));
  ASSERT_TRUE(file);
  std::atomic<bool> stop_writer{false};
  std::atomic<long> appends{0};
  std::thread writer([&] {
    while (!stop_writer) {
      if (windriver::Append(file.get())) ++appends;
    }
  });

  unhook_next = ProcOf(hwnd_);
  SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfterUnhookProc));
  watched_notifier = &notifier_;
  int most_after_stop = 0, pending_at_kill = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(Init(dir_.path(), 1), 0);
    unhook_watched_message = static_cast<UINT>(notifier_.WAITSTRUCT.WMSG);
    test::RunLoopFor(20ms);  // the wait thread goes round trip after round trip
    if (test::AwaitSentMessage(2s)) ++pending_at_kill;
    sent_after_unhook = 0;
    notifier_.KILL();
    most_after_stop = std::max(most_after_stop, sent_after_unhook.load());
    test::DrainEvents();
  }
  const long appends_at_end = appends;
  stop_writer = true;
  writer.join();
  SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(unhook_next));

  EXPECT_GT(appends_at_end, 0);
  EXPECT_GT(pending_at_kill, 0) << "KILL never met a send in flight";
  EXPECT_LE(most_after_stop, 1) << "at most one message follows the stop";
  EXPECT_FALSE(hwnd_cleared_while_sending) << "HWND was cleared while the wait thread ran";
}

// WAITPROC on its own, with events standing in for the change notification.
struct WaitCase {
  const char* name;
  bool notification_signalled;
  bool stop_signalled;
  bool notification_valid;
  int messages;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitProcTest : public NotifierTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitProcTest, SendsOnTheNotificationAndEndsWithCodeZero) {
  const WaitCase& c = GetParam();
  const UINT registered = RegisterWindowMessageA("cnotifcl wait test");
  InstallProbe(registered);

  const win32::UniqueKernelHandle notification(
      CreateEventA(nullptr, TRUE, c.notification_signalled, nullptr));
  const win32::UniqueKernelHandle stop(CreateEventA(nullptr, TRUE, c.stop_signalled, nullptr));
  WAITSTRUCT_GROUP group{};
  group.NOTIFHANDLE = notification.get();
  group.HEVENT = stop.get();
  group.HWND = hwnd_;
  group.WMSG = static_cast<rt::LONG>(registered);
  group.AUTORESET = 1;
  if (!c.notification_valid) {
    // A value no handle has (a closed one could be reused by CreateThread): the wait fails.
    group.NOTIFHANDLE = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ffff000));
  }

  DWORD id = 0;
  const win32::UniqueKernelHandle thread(
      CreateThread(nullptr, 0, &CNOTIFCLTYPE::WAITPROC, &group, 0, &id));
  ASSERT_TRUE(thread);
  // An event is not a notification: its re-arm fails, which ends the thread after one send.
  ASSERT_TRUE(test::JoinServicingSentMessages(thread.get(), 5s)) << "the wait thread did not end";
  DWORD exit_code = 1;
  GetExitCodeThread(thread.get(), &exit_code);
  EXPECT_EQ(exit_code, 0u);
  EXPECT_EQ(probe_watched_calls, c.messages);
  RemoveProbe();
}

INSTANTIATE_TEST_SUITE_P(Signals, WaitProcTest,
                         ::testing::Values(WaitCase{"BothSignalledTheNotificationIsSentFirst", true,
                                                    true, true, 1},
                                           WaitCase{"NotificationOnly", true, false, true, 1},
                                           WaitCase{"StopOnly", false, true, true, 0},
                                           WaitCase{"FailedWait", false, false, false, 0}),
                         [](const ::testing::TestParamInfo<WaitCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(NotifierTest, KillReturnsWhileTheWaitThreadSendsToIt) {
  int blocked = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(Init(dir_.path(), 1), 0);
    windriver::AppendTo(dir_.File("watched.txt"));
    // Take no messages until the wait thread's message is pending on this thread.
    if (test::AwaitSentMessage(2s)) ++blocked;
    notifier_.KILL();
    ExpectHoldsNothing(notifier_);
  }
  EXPECT_EQ(blocked, 200) << "rounds in which KILL met a pending send";
  test::DrainEvents();
}

// Counts the wait threads' re-arms. The wait thread re-arms only once its message has been
// handled, and under Wine a change made before that is never reported: a test that makes a
// change right after an event waits for the re-arm first.
using FindNextFunction = BOOL(WINAPI*)(HANDLE);
FindNextFunction real_find_next = nullptr;
std::atomic<int> rearms{0};

BOOL WINAPI CountingFindNext(HANDLE notification) {
  const BOOL armed = real_find_next(notification);
  ++rearms;
  return armed;
}

bool WaitForRearmsPast(int seen) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (rearms <= seen && GetTickCount64() < deadline) Sleep(1);
  return rearms > seen;
}

TEST_F(NotifierTest, ManyCyclesLeaveHandlesAndThreadsAsTheyWere) {
  test::ImportPatch patch("FindNextChangeNotification",
                          reinterpret_cast<const void*>(&CountingFindNext));
  ASSERT_TRUE(patch.found());
  real_find_next = patch.original<FindNextFunction>();

  // Every kind of cycle the loop below makes runs once first, so what the system and the
  // test's helpers make once (the message, the lock, a first send across threads, a first
  // re-arm, the loop helpers' timer) is counted out.
  ASSERT_EQ(Init(dir_.path(), 1), 0);
  for (int change = 0; change < 2; ++change) {
    const int armed = rearms;
    windriver::AppendTo(dir_.File("watched.txt"));
    ASSERT_TRUE(test::WaitForEvent(kChangeEvent, kEventTimeout)) << "warm-up change " << change;
    ASSERT_TRUE(WaitForRearmsPast(armed)) << "warm-up change " << change;
  }
  notifier_.KILL();
  ASSERT_EQ(Init(dir_.path(), 0), 0);
  windriver::AppendTo(dir_.File("watched.txt"));
  test::RunLoopFor(50ms);
  notifier_.KILL();
  EXPECT_EQ(Init(dir_.File("missing"), 1), 3);
  test::DrainEvents();
  const DWORD handles = windriver::OwnHandleCount();
  const std::size_t threads = windriver::ThreadCount(GetCurrentProcessId());
  ASSERT_GT(threads, 0u);

  for (int cycle = 0; cycle < 300; ++cycle) {
    ASSERT_EQ(Init(dir_.path(), cycle % 2), 0);
    if (cycle % 10 == 0) windriver::AppendTo(dir_.File("watched.txt"));
    if (cycle % 3 == 0) test::RunLoopFor(1ms);
    notifier_.KILL();
    ASSERT_EQ(Init(dir_.File("missing"), 1), 3);
  }
  test::DrainEvents();
  // A library's lock makes its wait event the first time two threads contend for it, which
  // may happen late in the run; a leak would show once per cycle, hundreds of handles.
  constexpr DWORD kLazyLockEvents = 3;
  EXPECT_LE(windriver::OwnHandleCount(), handles + kLazyLockEvents);
  EXPECT_EQ(windriver::ThreadCount(GetCurrentProcessId()), threads);
  EXPECT_EQ(ProcOf(hwnd_), window_proc_);
  EXPECT_FALSE(HasEntry(hwnd_));
}

// Windows on two threads: one keeps a notifier and takes a stream of registered messages,
// the other hooks and unhooks its own window over and over. The list lock keeps the first
// thread's lookups apart from the second's fills and deletes.
TEST(NotifierThreads, HookedWindowsOnTwoThreadsKeepTheirOwnEntries) {
  constexpr rt::LONG kStop = 0x3fff0001;
  constexpr int kMessages = 2000;
  windriver::TempDir dir{"cnotifcl"};
  const UINT registered = RegisterWindowMessageA(dir.path().c_str());

  std::atomic<HWND> steady_hwnd{nullptr};
  std::atomic<rt::LONG> steady_thread{0};
  std::atomic<bool> churn_done{false};
  std::atomic<int> steady_events{0};
  std::atomic<int> stray_events{0};
  std::atomic<int> failures{0};

  std::thread steady([&] {
    rt::Window* window = nullptr;
    rt::BindWindow(&window, "NOTIFIERTEST", "$WINDOW", 0);
    rt::Open(window);
    CNOTIFCLTYPE notifier;
    rt::Clear(notifier);
    cnotifcl::Link(notifier);
    if (notifier.INIT(rt::ThreadNumber(), kChangeEvent, dir.path().c_str(), kSizeFilter, 0, 1) !=
        0) {
      ++failures;
    }
    steady_hwnd = notifier.WAITSTRUCT.HWND;
    steady_thread = rt::ThreadNumber();
    rt::LoopStart();
    do {
      const rt::LONG event = rt::Event();
      if (event == kStop) break;
      if (event == kChangeEvent) ++steady_events;
      if (event == kChangeEvent + 1) ++stray_events;
    } while (rt::EndPass(0) == 0);
    rt::SetTarget(nullptr, 0);
    notifier.KILL();
    rt::ReleaseWindow(&window);
  });

  std::thread churn([&] {
    rt::Window* window = nullptr;
    rt::BindWindow(&window, "NOTIFIERTEST", "$WINDOW", 0);
    rt::Open(window);
    rt::SetTarget(nullptr, 0);
    const HWND hwnd = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
    const WNDPROC original = ProcOf(hwnd);
    CNOTIFCLTYPE notifier;
    rt::Clear(notifier);
    cnotifcl::Link(notifier);
    for (int cycle = 0; cycle < 300; ++cycle) {
      if (notifier.INIT(rt::ThreadNumber(), kChangeEvent + 1, dir.path().c_str(), kSizeFilter, 0,
                        1) != 0) {
        ++failures;
      }
      SendMessageA(hwnd, WM_NULL, 0, 0);
      notifier.KILL();
      if (ProcOf(hwnd) != original) ++failures;
    }
    churn_done = true;
    rt::ReleaseWindow(&window);
  });

  while (steady_thread == 0 && failures == 0) Sleep(1);
  int sent = 0;
  for (; sent < kMessages || !churn_done; ++sent) {
    // Keep fewer reports waiting than the notifier folds, so every one gives its own event.
    while (sent - steady_events >= cnotifcl::kWaitingChanges / 2 && failures == 0) Sleep(0);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(steady_hwnd, registered, 0, 0, SMTO_NORMAL, 5000, &result)) {
      ++failures;
      break;
    }
  }
  churn.join();
  rt::Post(kStop, 0, steady_thread);
  steady.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(steady_events, sent);
  EXPECT_EQ(stray_events, 0);
  EXPECT_EQ(GLO::HWNDQ.Records(), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::InitOnce();
  return RUN_ALL_TESTS();
}
