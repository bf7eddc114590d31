// Window properties: the handle, and replacing the window procedure through PROP::WndProc.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "box_driver.h"
#include "file_changed_event.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "test_window.h"
#include "window_fixture.h"
#include "windriver/window_view.h"

namespace {

// The subclass procedure's view of the world, as a program keeps it in globals.
WNDPROC saved_proc = nullptr;
// Zero until SetUp registers the real number; WM_NULL is also 0, so the comparison in SubclassProc
// means something only after that.
UINT hook_message = 0;
// Atomic because the box test reads it on the driving thread while SubclassProc counts on the
// window's thread.
std::atomic<int> hook_messages_seen{0};
std::atomic<int> messages_seen{0};

// Runs on the window's thread for each message once installed. The hook message is counted and
// turned into a posted event, yet still passed on like the rest. CallWindowProcA is needed because
// a saved procedure value can be a handle rather than a plain function address. saved_proc must be
// set before this is installed.
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  ++messages_seen;
  if (message == hook_message) {
    ++hook_messages_seen;
    rt::Post(dirwatch::FileChangedEvent, 0, 1);
  }
  return CallWindowProcA(saved_proc, hwnd, message, wparam, lparam);
}

class WndProcProperty : public testing::Test {
 protected:
  // The counters are globals and outlive a test, so they start again from zero here. Registering
  // the same string again yields the same number, in the range 0xC000 to 0xFFFF, clear of the WM_
  // constants.
  void SetUp() override {
    hook_message = RegisterWindowMessageA("rt_tests hook");
    hook_messages_seen = 0;
    messages_seen = 0;
  }
};

TEST(Properties, NoTargetWindowReadsZero) {
  rt::SetTarget(nullptr, 0);
  EXPECT_EQ(rt::GetProperty(rt::PROP::Handle), 0);
  EXPECT_EQ(rt::GetProperty(rt::PROP::WndProc), 0);
  rt::SetProperty(rt::PROP::WndProc, 0, 1234);  // nothing to set: no effect, no crash
  rt::SetTarget(nullptr, 33);                   // no such runtime thread
  EXPECT_EQ(rt::GetProperty(rt::PROP::Handle), 0);
  // Goes back to the caller's own window, so that thread 33 does not stay the target.
  rt::SetTarget(nullptr, 0);
}

TEST(Properties, HandleOfOwnWindowAndOfAControl) {
  OpenWindow window;
  rt::SetTarget(nullptr, 0);
  HWND hwnd = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  EXPECT_EQ(windriver::TextOf(hwnd), "Test Window");
  EXPECT_EQ(reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle, kCloseButton)),
            GetDlgItem(hwnd, kCloseButton));
  EXPECT_EQ(rt::GetProperty(12345), 0);  // not a property
}

TEST(Properties, LastOpenedWindowIsTheTargetUntilItCloses) {
  OpenWindow first;
  OpenWindow second;
  rt::SetTarget(nullptr, 0);
  EXPECT_EQ(reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle)), second.hwnd());
  // No SetTarget follows this close: the target has to fall back to the first window without being
  // chosen again.
  rt::Close(second.get());
  EXPECT_EQ(reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle)), first.hwnd());
}

TEST(Properties, TargetByThreadNumberFromAnotherRuntimeThread) {
  OpenWindow window;
  const rt::LONG me = rt::ThreadNumber();
  // The two results expected to be null start as 1, so a null can only come from the lookup
  // itself.
  HWND by_number = nullptr, own = reinterpret_cast<HWND>(1), outside = reinterpret_cast<HWND>(1);
  WNDPROC proc_by_number = nullptr;
  rt::LONG other_number = 0;
  std::thread other([&] {
    other_number = rt::ThreadNumber();
    rt::SetTarget(nullptr, me);
    by_number = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
    proc_by_number = reinterpret_cast<WNDPROC>(rt::GetProperty(rt::PROP::WndProc));
    rt::SetTarget(nullptr, 0);
    own = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
    rt::SetTarget(nullptr, 65);
    outside = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
  });
  // The window's thread handles no messages while it waits here, so the lookups must finish
  // without sending it one. The captured locals are read only after the join.
  other.join();
  EXPECT_NE(other_number, me);
  EXPECT_EQ(by_number, window.hwnd());
  EXPECT_EQ(proc_by_number,
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window.hwnd(), GWLP_WNDPROC)));
  EXPECT_EQ(own, nullptr) << "thread 0 means the caller's own window: it has none";
  EXPECT_EQ(outside, nullptr);
}

TEST_F(WndProcProperty, ReplacementSeesEveryMessageAndHandsItOn) {
  OpenWindow window;
  HWND hwnd = window.hwnd();
  // Selects the window by its thread's number, 1; the later switch to 0 must reach the same window
  // and show the new procedure.
  rt::SetTarget(nullptr, 1);
  saved_proc = reinterpret_cast<WNDPROC>(rt::GetProperty(rt::PROP::WndProc));
  ASSERT_NE(saved_proc, nullptr);
  rt::SetProperty(rt::PROP::WndProc, 0, reinterpret_cast<rt::HandleValue>(&SubclassProc));
  rt::SetTarget(nullptr, 0);
  EXPECT_EQ(rt::GetProperty(rt::PROP::WndProc), reinterpret_cast<rt::HandleValue>(&SubclassProc));

  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      // Sent on the window's own thread, so SubclassProc runs before this returns and its event is
      // already posted. That event leads to the click, the click to Accepted, and Accepted to the
      // close.
      SendMessageA(hwnd, hook_message, 1, 2);
    } else if (event == dirwatch::FileChangedEvent) {
      // The runtime's own handling still runs behind the replacement.
      PostMessageA(GetDlgItem(hwnd, kOtherButton), BM_CLICK, 0, 0);
    } else if (event == rt::EVENT::Accepted) {
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
  });
  const Seen expected{{rt::EVENT::OpenWindow, 0},
                      {dirwatch::FileChangedEvent, 0},
                      {rt::EVENT::Accepted, kOtherButton},
                      {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(hook_messages_seen, 1);

  rt::SetProperty(rt::PROP::WndProc, 0, reinterpret_cast<rt::HandleValue>(saved_proc));
  EXPECT_EQ(rt::GetProperty(rt::PROP::WndProc), reinterpret_cast<rt::HandleValue>(saved_proc));
  // A send returns only after the message is handled, so the count can be compared right
  // afterwards.
  const int before = messages_seen;
  SendMessageA(hwnd, hook_message, 0, 0);
  EXPECT_EQ(messages_seen, before) << "restored: the replacement gets nothing more";
}

TEST_F(WndProcProperty, ReplacementRunsWhileABoxIsOpen) {
  OpenWindow window;
  HWND hwnd = window.hwnd();
  saved_proc = reinterpret_cast<WNDPROC>(rt::GetProperty(rt::PROP::WndProc));
  rt::SetProperty(rt::PROP::WndProc, 0, reinterpret_cast<rt::HandleValue>(&SubclassProc));
  constexpr int kSends = 20;
  // Stays -1 if the box callback never gets as far as counting, which differs from a count of 0.
  int seen_during_box = -1;
  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      WithBox([] { return rt::Message("FileChanged"); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr);
                // From another thread, as a wait thread does: each send is handled by the
                // box's loop on the window's thread.
                for (int i = 0; i < kSends; ++i) SendMessageA(hwnd, hook_message, 0, 0);
                // Each send has returned only after SubclassProc ran, so all 20 are counted while
                // the box is still open.
                seen_during_box = hook_messages_seen;
                PostMessageA(FindWindowExA(box, nullptr, "Button", nullptr), BM_CLICK, 0, 0);
              },
              hwnd);
      // Reached only after the box is gone, so this event queues behind the 20 posted during it.
      rt::Post(rt::EVENT::CloseWindow);
    }
  });
  EXPECT_EQ(seen_during_box, kSends);
  // 20 + 2 = 22 events: OpenWindow at index 0, the hook events at 1 to 20, CloseWindow at 21.
  // Stopping here on a mismatch keeps the indexing below in range.
  ASSERT_EQ(seen.size(), std::size_t{kSends + 2});
  for (int i = 1; i <= kSends; ++i)
    EXPECT_EQ(seen[std::size_t(i)].first, dirwatch::FileChangedEvent);
  EXPECT_EQ(seen.back().first, rt::EVENT::CloseWindow);
  rt::SetProperty(rt::PROP::WndProc, 0, reinterpret_cast<rt::HandleValue>(saved_proc));
}

}  // namespace
