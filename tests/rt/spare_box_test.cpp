// The message box's spare: made while the thread's loop is idle after a box, taken by the
// next box like it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "box_driver.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "test_support/import_patch.h"
#include "window_fixture.h"
#include "windriver/window_view.h"

namespace {

BOOL CALLBACK AddHiddenDialog(HWND hwnd, LPARAM param) {
  if (!IsWindowVisible(hwnd) && windriver::ClassNameOf(hwnd) == "#32770")
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

// The hidden dialogs of a thread: its spare box, when it has one.
std::vector<HWND> HiddenDialogs(DWORD thread) {
  std::vector<HWND> found;
  EnumThreadWindows(thread, AddHiddenDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

struct ShownBox {
  windriver::WindowView view;
  long long result = 0;
};

// A box shown over owner, read, then ended with its last button.
ShownBox ShowBox(HWND owner, std::string_view text, rt::LONG buttons = 1) {
  ShownBox shown;
  shown.result = WithBox([&] { return rt::Message(text, "Spare", rt::ICON::Asterisk, buttons); },
                         [&](HWND box) {
                           ASSERT_NE(box, nullptr) << "no box appeared";
                           shown.view = windriver::ReadWindow(box);
                           PostMessageA(shown.view.buttons.back().hwnd, BM_CLICK, 0, 0);
                         },
                         owner);
  return shown;
}

void ExpectSameReading(const windriver::WindowView& a, const windriver::WindowView& b) {
  EXPECT_EQ(a.caption, b.caption);
  EXPECT_EQ(a.texts, b.texts);
  EXPECT_EQ(a.has_icon, b.has_icon);
  EXPECT_EQ(ButtonTexts(a), ButtonTexts(b));
  EXPECT_EQ(DefaultIndex(a), DefaultIndex(b));
  EXPECT_EQ(a.owner, b.owner);
  EXPECT_TRUE(EqualRect(&a.rect, &b.rect)) << RectText(a.rect) << " and " << RectText(b.rect);
  ASSERT_EQ(a.controls.size(), b.controls.size());
  for (std::size_t i = 0; i < a.controls.size(); ++i)
    EXPECT_TRUE(EqualRect(&a.controls[i].rect, &b.controls[i].rect)) << "control " << i;
}

constexpr rt::LONG kNextStep = 3000;

// A thread's second box is its spare, made while its loop was idle after the first, never
// before a first box; it reads as a box made the plain way does. A spare destroyed by other
// code is made again, and a box of another shape is made the plain way.
TEST(Box, SpareMadeWhileIdleAfterABoxIsTakenByTheNext) {
  const OpenWindow window;
  HWND owner = window.hwnd();
  const rt::LONG thread = rt::ThreadNumber();
  const DWORD os_thread = GetCurrentThreadId();
  // Each step comes after a pause in which the loop is idle.
  std::thread pacer;
  const auto next_step_after_a_pause = [&] {
    if (pacer.joinable()) pacer.join();
    pacer = std::thread([thread] {
      Sleep(300);
      rt::Post(kNextStep, 0, thread, 0);
    });
  };
  int step = 0;
  ShownBox first, second, other_text;
  HWND spare = nullptr;
  const auto take_step = [&] {
    switch (step++) {
      case 0:
        next_step_after_a_pause();
        break;
      case 1:
        EXPECT_TRUE(HiddenDialogs(os_thread).empty()) << "a spare before the thread's first box";
        first = ShowBox(owner, "The same box twice");
        // Made when the loop is idle, not before this pass ends.
        EXPECT_TRUE(HiddenDialogs(os_thread).empty()) << "the spare was made during the pass";
        next_step_after_a_pause();
        break;
      case 2: {
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u) << "no spare after the loop was idle";
        spare = hidden[0];
        EXPECT_EQ(GetWindow(spare, GW_OWNER), owner);
        second = ShowBox(owner, "The same box twice");
        EXPECT_EQ(second.view.hwnd, spare) << "the second box did not take the spare";
        next_step_after_a_pause();
        break;
      }
      case 3: {
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u);
        other_text =
            ShowBox(owner, "Another text, of more words than the first, in the same shape");
        EXPECT_EQ(other_text.view.hwnd, hidden[0]);
        next_step_after_a_pause();
        break;
      }
      case 4: {
        // Other code destroys the spare: it is made again once the loop is idle.
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u);
        spare = hidden[0];
        DestroyWindow(spare);
        next_step_after_a_pause();
        break;
      }
      case 5: {
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u) << "the destroyed spare was not made again";
        const ShownBox again = ShowBox(owner, "The same box twice");
        EXPECT_EQ(again.view.hwnd, hidden[0]);
        ExpectSameReading(first.view, again.view);
        // Another shape: the spare goes and the box is made the plain way.
        const ShownBox yes_no = ShowBox(owner, "Yes or no?", 6);
        EXPECT_EQ(ButtonTexts(yes_no.view), (Labels{"&Yes", "&No"}));
        EXPECT_EQ(yes_no.result, rt::BUTTON::No);
        EXPECT_TRUE(HiddenDialogs(os_thread).empty());
        rt::Post(rt::EVENT::CloseWindow);
        break;
      }
      default:
        break;
    }
  };
  RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event != rt::EVENT::OpenWindow && event != kNextStep) return;
    take_step();
    // A step that failed posts no next one.
    if (testing::Test::HasFatalFailure()) rt::Post(rt::EVENT::CloseWindow);
  });
  if (pacer.joinable()) pacer.join();
  EXPECT_EQ(step, 6);
  ExpectSameReading(first.view, second.view);
  EXPECT_EQ(first.result, rt::BUTTON::Ok);
  EXPECT_EQ(second.result, rt::BUTTON::Ok);
  ASSERT_EQ(other_text.view.texts.size(), 1u);
  EXPECT_EQ(other_text.view.texts[0],
            "Another text, of more words than the first, in the same shape");
  EXPECT_GT(other_text.view.rect.right - other_text.view.rect.left,
            first.view.rect.right - first.view.rect.left);
}

}  // namespace
