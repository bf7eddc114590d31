// The message box's spare: made while the thread's loop is idle after a box, taken by the
// next box like it, and a convenience that never ends the program, whatever fails and
// whatever other programs do to it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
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

// Waits, up to ten seconds, until the thread has a spare other than not_this: a pause of the
// loop is idle time only once the thread gets a processor, which on a busy machine may be
// later than any fixed pause. A step that then finds none says so.
void WaitForSpare(DWORD thread, HWND not_this = nullptr) {
  for (int waited = 0; waited < 10000; waited += 20) {
    const std::vector<HWND> hidden = HiddenDialogs(thread);
    if (std::any_of(hidden.begin(), hidden.end(), [not_this](HWND h) { return h != not_this; }))
      return;
    Sleep(20);
  }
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

// The pause after a step, on a thread of its own: outside, when given, runs first, as another
// program acts on the thread's windows while the loop waits; after 300 ms, and once the thread
// has a spare other than *spare where one is wanted (nullptr: any), the next step is posted.
std::thread PauseThenNextStep(rt::LONG thread, DWORD os_thread, std::optional<HWND> spare,
                              std::function<void()> outside = {}) {
  return std::thread([thread, os_thread, spare, outside = std::move(outside)] {
    if (outside) outside();
    Sleep(300);
    if (spare) WaitForSpare(os_thread, *spare);
    rt::Post(kNextStep, 0, thread, 0);
  });
}

// A thread's second box is its spare, made while its loop was idle after the first, never
// before a first box; it reads as a box made the plain way does. A spare destroyed by other
// code is made again, and a box of another shape is made the plain way.
TEST(Box, SpareMadeWhileIdleAfterABoxIsTakenByTheNext) {
  const OpenWindow window;
  HWND owner = window.hwnd();
  const rt::LONG thread = rt::ThreadNumber();
  const DWORD os_thread = GetCurrentThreadId();
  // Each step comes after a pause in which the loop is idle, and, where the step wants a
  // spare, once the thread has one.
  std::thread pacer;
  const auto next_step_after_a_pause = [&](bool spare_wanted) {
    if (pacer.joinable()) pacer.join();
    pacer = PauseThenNextStep(thread, os_thread,
                              spare_wanted ? std::optional<HWND>(nullptr) : std::nullopt);
  };
  int step = 0;
  ShownBox first, second, other_text;
  HWND spare = nullptr;
  const auto take_step = [&] {
    switch (step++) {
      case 0:
        next_step_after_a_pause(false);
        break;
      case 1:
        EXPECT_TRUE(HiddenDialogs(os_thread).empty()) << "a spare before the thread's first box";
        first = ShowBox(owner, "The same box twice");
        // Made when the loop is idle, not before this pass ends.
        EXPECT_TRUE(HiddenDialogs(os_thread).empty()) << "the spare was made during the pass";
        next_step_after_a_pause(true);
        break;
      case 2: {
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u) << "no spare after the loop was idle";
        spare = hidden[0];
        EXPECT_EQ(GetWindow(spare, GW_OWNER), owner);
        second = ShowBox(owner, "The same box twice");
        EXPECT_EQ(second.view.hwnd, spare) << "the second box did not take the spare";
        next_step_after_a_pause(true);
        break;
      }
      case 3: {
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u);
        other_text =
            ShowBox(owner, "Another text, of more words than the first, in the same shape");
        EXPECT_EQ(other_text.view.hwnd, hidden[0]);
        next_step_after_a_pause(true);
        break;
      }
      case 4: {
        // Other code destroys the spare: it is made again once the loop is idle.
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u);
        spare = hidden[0];
        DestroyWindow(spare);
        next_step_after_a_pause(true);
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

// One step of a test in the thread's event loop, in a pass of its own after a pause in which
// the loop is idle, so that the thread's spare is made between steps when one is wanted.
// outside, when given, runs on another thread in the pause after the step, as another
// program acts on the thread's windows while the loop waits. spare_next, when given, says
// after the step whether the next step wants a spare, and which window it must not be
// (nullptr: any): the pause then lasts until the thread has one.
struct PacedStep {
  PacedStep() = default;
  PacedStep(std::function<void()> in, std::function<void()> out = {},
            std::function<std::optional<HWND>()> spare = {})
      : inside(std::move(in)), outside(std::move(out)), spare_next(std::move(spare)) {}
  std::function<void()> inside;
  std::function<void()> outside;
  std::function<std::optional<HWND>()> spare_next;
};

// Runs the steps in a loop over an open window; a step that fails fatally ends the run.
void RunPaced(const std::vector<PacedStep>& steps) {
  const rt::LONG thread = rt::ThreadNumber();
  const DWORD os_thread = GetCurrentThreadId();
  std::thread pacer;
  std::size_t next = 0;
  RunLoop([&](rt::LONG event, rt::LONG, std::size_t) {
    if (event != rt::EVENT::OpenWindow && event != kNextStep) return;
    if (next == steps.size()) {
      rt::Post(rt::EVENT::CloseWindow);
      return;
    }
    const PacedStep& step = steps[next++];
    if (step.inside) step.inside();
    if (testing::Test::HasFatalFailure()) {
      rt::Post(rt::EVENT::CloseWindow);
      return;
    }
    if (pacer.joinable()) pacer.join();
    const std::optional<HWND> spare = step.spare_next ? step.spare_next() : std::nullopt;
    pacer = PauseThenNextStep(thread, os_thread, spare, step.outside);
  });
  if (pacer.joinable()) pacer.join();
  EXPECT_EQ(next, steps.size()) << "a step failed";
}

// When a call fails that the spare needs: while it is made in the idle loop, while the next
// box fills it, or when the system's settings change and it must go.
enum class SpareStage { kMaking, kFilling, kSettingsChange };

struct SpareFault {
  const char* name;
  const char* function;  // of user32.dll
  const void* replacement;
  SpareStage stage;
};

void PrintTo(const SpareFault& c, std::ostream* out) { *out << c.name; }

HWND WINAPI CreateDialogIndirectParamWFails(HINSTANCE, LPCDLGTEMPLATEW, HWND, DLGPROC, LPARAM) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
BOOL WINAPI SetDlgItemTextWFails(HWND, int, LPCWSTR) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}
BOOL WINAPI MoveWindowFails(HWND, int, int, int, int, BOOL) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
BOOL WINAPI SetWindowPosFails(HWND, HWND, int, int, int, int, UINT) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
BOOL WINAPI MapDialogRectFails(HWND, LPRECT) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
BOOL WINAPI DestroyWindowFails(HWND) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

class SpareFaults : public testing::TestWithParam<SpareFault> {};

// The spare that cannot be made, filled or let go of is dropped, and the box that would have
// taken it is made afresh and ends with its button; a spare follows the next box.
TEST_P(SpareFaults, DropTheSpareAndTheBoxIsMadeAfresh) {
  const SpareFault& c = GetParam();
  const RuntimeErrorWatch watch;
  const OpenWindow window;
  HWND owner = window.hwnd();
  const DWORD os_thread = GetCurrentThreadId();
  const auto patched = [&c] {
    auto patch = std::make_unique<test::ImportPatch>("user32.dll", c.function, c.replacement);
    EXPECT_TRUE(patch->found()) << "the exe does not import " << c.function;
    return patch;
  };
  std::unique_ptr<test::ImportPatch> patch;
  ShownBox first, second;
  HWND spare = nullptr;
  RunPaced({
      {},
      {[&] {
         first = ShowBox(owner, "The same box twice");
         if (c.stage == SpareStage::kMaking) patch = patched();
       },
       {},
       [&c]() -> std::optional<HWND> {
         if (c.stage == SpareStage::kMaking) return std::nullopt;
         return nullptr;
       }},
      {[&] {
         patch.reset();
         const std::vector<HWND> hidden = HiddenDialogs(os_thread);
         if (c.stage == SpareStage::kMaking) {
           EXPECT_TRUE(hidden.empty()) << "a spare that could not be made stays";
         } else {
           ASSERT_EQ(hidden.size(), 1u);
           spare = hidden[0];
         }
         if (c.stage == SpareStage::kSettingsChange) {
           patch = patched();
           SendMessageW(spare, WM_SETTINGCHANGE, 0, 0);
           patch.reset();
           return;
         }
         if (c.stage == SpareStage::kFilling) patch = patched();
         // Another text, which the spare must be filled with.
         second =
             ShowBox(owner, c.stage == SpareStage::kFilling ? "Another text" : first.view.texts[0]);
         patch.reset();
         EXPECT_EQ(second.result, rt::BUTTON::Ok);
         if (c.stage == SpareStage::kFilling) {
           EXPECT_NE(second.view.hwnd, spare);
         }
       },
       {},
       // After a settings change, a spare made afresh.
       [&]() -> std::optional<HWND> {
         return c.stage == SpareStage::kSettingsChange ? spare : nullptr;
       }},
      {[&] {
        const std::vector<HWND> hidden = HiddenDialogs(os_thread);
        ASSERT_EQ(hidden.size(), 1u) << "no spare after the next box";
        if (c.stage == SpareStage::kSettingsChange) {
          EXPECT_NE(hidden[0], spare);
        }
        const ShownBox again = ShowBox(owner, "The same box twice");
        EXPECT_EQ(again.view.hwnd, hidden[0]);
        ExpectSameReading(first.view, again.view);
      }},
  });
  EXPECT_EQ(first.result, rt::BUTTON::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SpareFaults,
    testing::Values(
        SpareFault{"MakingCreateDialog", "CreateDialogIndirectParamW",
                   reinterpret_cast<const void*>(&CreateDialogIndirectParamWFails),
                   SpareStage::kMaking},
        SpareFault{"MakingSetDlgItemText", "SetDlgItemTextW",
                   reinterpret_cast<const void*>(&SetDlgItemTextWFails), SpareStage::kMaking},
        SpareFault{"MakingMoveWindow", "MoveWindow",
                   reinterpret_cast<const void*>(&MoveWindowFails), SpareStage::kMaking},
        SpareFault{"MakingSetWindowPos", "SetWindowPos",
                   reinterpret_cast<const void*>(&SetWindowPosFails), SpareStage::kMaking},
        SpareFault{"MakingMapDialogRect", "MapDialogRect",
                   reinterpret_cast<const void*>(&MapDialogRectFails), SpareStage::kMaking},
        SpareFault{"FillingSetDlgItemText", "SetDlgItemTextW",
                   reinterpret_cast<const void*>(&SetDlgItemTextWFails), SpareStage::kFilling},
        SpareFault{"SettingsChangeDestroyWindow", "DestroyWindow",
                   reinterpret_cast<const void*>(&DestroyWindowFails),
                   SpareStage::kSettingsChange}),
    [](const testing::TestParamInfo<SpareFault>& param) { return std::string(param.param.name); });

// Another program may send the hidden spare any message, and show it: a WM_NCDESTROY that
// destroys nothing leaves one spare, not one more each time, and the spare shown stays hidden,
// for the next box to take.
TEST(Box, SpareStaysOneHiddenWindowWhateverOtherProgramsSendIt) {
  const RuntimeErrorWatch watch;
  const OpenWindow window;
  HWND owner = window.hwnd();
  const DWORD os_thread = GetCurrentThreadId();
  ShownBox first;
  HWND spare = nullptr;
  RunPaced({
      {},
      {[&] { first = ShowBox(owner, "FileChanged"); },
       [os_thread] {
         // After each, the loop is idle long enough to make a spare again.
         for (int round = 0; round < 5; ++round) {
           Sleep(100);
           for (HWND hidden : HiddenDialogs(os_thread)) SendMessageW(hidden, WM_NCDESTROY, 0, 0);
         }
       },
       [] { return std::optional<HWND>(nullptr); }},
      {[&] {
         const std::vector<HWND> hidden = HiddenDialogs(os_thread);
         ASSERT_EQ(hidden.size(), 1u) << "the spare's windows after five WM_NCDESTROY";
         spare = hidden[0];
       },
       [&] { ShowWindow(spare, SW_SHOWNA); }, [] { return std::optional<HWND>(nullptr); }},
      {[&] {
        EXPECT_FALSE(IsWindowVisible(spare)) << "the spare shown by another program";
        const ShownBox second = ShowBox(owner, "FileChanged");
        EXPECT_EQ(second.view.hwnd, spare);
        EXPECT_EQ(second.result, rt::BUTTON::Ok);
        ExpectSameReading(first.view, second.view);
      }},
  });
  EXPECT_EQ(first.result, rt::BUTTON::Ok);
}

}  // namespace
