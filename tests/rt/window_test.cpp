// Windows from the stored definition and their event loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "box_driver.h"
#include "file_changed_event.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "test_window.h"
#include "window_fixture.h"
#include "windriver/window_view.h"

namespace {

TEST(Window, OpensAsCentredTopLevelTaskbarWindow) {
  OpenWindow window;
  HWND hwnd = window.hwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(windriver::TextOf(hwnd), "Test Window");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // GA_PARENT gives the desktop for a top-level window, while an owner would show only through
  // GW_OWNER, so both are checked.
  EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
  EXPECT_NE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  char name[16]{};
  GetClassNameA(GetDlgItem(hwnd, kCloseButton), name, sizeof name);
  EXPECT_STREQ(name, "Button");

  RECT work{}, rect{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(hwnd, &rect);
  // Centres are compared with a tolerance of 2 because halving drops odd pixels: in a work area
  // from 0 to 1920 the centre is 960, while a window from 759 to 1160 gives 959.
  EXPECT_NEAR((rect.left + rect.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_NEAR((rect.top + rect.bottom) / 2, (work.top + work.bottom) / 2, 2);
}

// Close is called before the window is opened, while it is open and after it is closed. Only the
// middle call has a window to destroy, and the other two must do nothing.
TEST(Window, CloseDestroysAndLeavesAClosedWindowAlone) {
  rt::Window* window = nullptr;
  rt::BindWindow(&window, "TESTWINDOW", "$WINDOW", 0);
  rt::Close(window);  // never opened
  rt::Open(window);
  // GetProperty reads from the window chosen here. The choice outlasts Close, so the later read
  // still asks the same window and finds its handle gone, as 0.
  rt::SetTarget(window, 0);
  HWND hwnd = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
  ASSERT_TRUE(IsWindow(hwnd));
  rt::Close(window);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(rt::GetProperty(rt::PROP::Handle), 0);
  rt::Close(window);
  rt::ReleaseWindow(&window);
  EXPECT_EQ(window, nullptr);
  rt::ReleaseWindow(&window);  // null: left alone
}

// Each step is triggered by the event before it, so the order is the loop's own.
TEST(EventLoop, OpenWindowFirstThenButtonsPostsAndTheCloseBox) {
  OpenWindow window;
  HWND hwnd = window.hwnd();
  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG control, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      // Posted rather than sent, so that the click is handled after this pass, when the loop
      // fetches messages again.
      PostMessageA(GetDlgItem(hwnd, kOtherButton), BM_CLICK, 0, 0);
    } else if (event == rt::EVENT::Accepted && control == kOtherButton) {
      PressKey(hwnd, VK_RETURN);  // the default button, Close
    } else if (event == rt::EVENT::Accepted && control == kCloseButton) {
      // Without further arguments the event goes to the calling thread with control 0, as the
      // expected list shows.
      rt::Post(dirwatch::FileChangedEvent);
    } else if (event == dirwatch::FileChangedEvent) {
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
  });
  const Seen expected{{rt::EVENT::OpenWindow, 0},
                      {rt::EVENT::Accepted, kOtherButton},
                      {rt::EVENT::Accepted, kCloseButton},
                      {dirwatch::FileChangedEvent, 0},
                      {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(IsWindow(hwnd)) << "the close box must leave closing to the program";
}

// Both events are queued in the first pass, yet the loop ends with the CloseWindow pass and leaves
// the second one unread.
TEST(EventLoop, PostedCloseWindowEndsTheLoopAfterItsPass) {
  OpenWindow window;
  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      rt::Post(rt::EVENT::CloseWindow);
      rt::Post(dirwatch::FileChangedEvent, 7);
    }
  });
  const Seen expected{{rt::EVENT::OpenWindow, 0}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
  // What was posted after it waits for the next loop.
  const Seen next = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == dirwatch::FileChangedEvent) rt::Post(rt::EVENT::CloseWindow);
  });
  // No OpenWindow leads this list: the window gave that event to the first loop and was not opened
  // again.
  const Seen expected_next{{dirwatch::FileChangedEvent, 7}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(next, expected_next);
}

TEST(EventLoop, EscapeWithoutCancelButtonIsIgnored) {
  OpenWindow window;
  HWND hwnd = window.hwnd();
  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      PressKey(hwnd, VK_ESCAPE);
      // Gives the loop an event to go on with, since Escape must give none. Had Escape produced
      // one, seen would hold more than the three expected entries.
      PostMessageA(GetDlgItem(hwnd, kOtherButton), BM_CLICK, 0, 0);
    } else if (event == rt::EVENT::Accepted) {
      rt::Post(rt::EVENT::CloseWindow);
    }
  });
  const Seen expected{
      {rt::EVENT::OpenWindow, 0}, {rt::EVENT::Accepted, kOtherButton}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
}

TEST(EventLoop, SessionEndGivesCloseDownThenCloseWindow) {
  OpenWindow window;
  HWND hwnd = window.hwnd();
  // Starts at 0, so the TRUE expected later must be the window's own answer.
  LRESULT may_end = 0;
  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      may_end = SendMessageA(hwnd, WM_QUERYENDSESSION, 0, 0);
      SendMessageA(hwnd, WM_ENDSESSION, FALSE, 0);  // cancelled: nothing
      // Sent within the thread, so the window procedure handles it at once, inside the OpenWindow
      // pass. The two events it causes are read in the passes that follow.
      SendMessageA(hwnd, WM_ENDSESSION, TRUE, 0);
    }
  });
  EXPECT_EQ(may_end, TRUE);
  const Seen expected{
      {rt::EVENT::OpenWindow, 0}, {rt::EVENT::CloseDown, 0}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
}

TEST(EventLoop, EventsPostedFromAnotherThreadDuringABoxAllArriveInOrder) {
  // All these events wait together while the box is open, so the count must not exceed what a
  // thread's queue holds, or the posts start to fail.
  constexpr int kCount = 3000;
  OpenWindow window;
  const rt::LONG me = rt::ThreadNumber();
  // Starts as a value that is neither null nor a real window, so the null expected later proves
  // that the check ran while the box was up.
  HWND owner_enabled_during_box = reinterpret_cast<HWND>(1);
  HWND box_owner = nullptr;
  std::vector<rt::LONG> received;
  RunLoop([&](rt::LONG event, rt::LONG control, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      WithBox([] { return rt::Message("posting", "Busy"); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr);
                box_owner = GetWindow(box, GW_OWNER);
                owner_enabled_during_box = IsWindowEnabled(window.hwnd()) ? window.hwnd() : nullptr;
                std::thread poster([&] {
                  // The index travels twice, in the event and in the control: event 10005 must
                  // arrive with control 5, so a mixed-up pair is noticed as well as a lost or
                  // misplaced one.
                  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(rt::Post(10000 + i, i, me));
                });
                // Joined before the click that ends the box, so every event is posted while the
                // box is still open.
                poster.join();
                PostMessageA(FindWindowExA(box, nullptr, "Button", nullptr), BM_CLICK, 0, 0);
              },
              window.hwnd());
      // Posted only after the box has ended, so it queues behind all the numbered events and the
      // loop reads each of them before it stops.
      rt::Post(rt::EVENT::CloseWindow);
    } else if (event >= 10000) {
      received.push_back(event);
      EXPECT_EQ(control, event - 10000);
    }
  });
  EXPECT_EQ(box_owner, window.hwnd()) << "the box belongs to the thread's window";
  EXPECT_EQ(owner_enabled_during_box, nullptr) << "the owner is disabled while the box is open";
  EXPECT_TRUE(IsWindowEnabled(window.hwnd()));
  // Fatal, because the loop below indexes received up to kCount.
  ASSERT_EQ(received.size(), std::size_t{kCount});
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(received[std::size_t(i)], 10000 + i);
}

// The idle loop blocks: a wait must end only through an event, whatever the delay.
TEST(EventLoop, WaitsForAnEventFromAnotherThread) {
  OpenWindow window;
  const rt::LONG me = rt::ThreadNumber();
  // Declared outside the loop because it outlives the pass that starts it. It must be joined
  // before it goes out of scope, as destroying a joinable std::thread terminates the program.
  std::thread poster;
  const Seen seen = RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) {
      poster = std::thread([me] {
        // Long enough for the loop to finish its first pass and find nothing to read. A wait that
        // ended without an event would add an entry to seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rt::Post(dirwatch::FileChangedEvent, 0, me);
        rt::Post(rt::EVENT::CloseWindow, 0, me);
      });
    }
  });
  poster.join();
  const Seen expected{
      {rt::EVENT::OpenWindow, 0}, {dirwatch::FileChangedEvent, 0}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
