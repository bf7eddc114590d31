// dirwatch.exe driven as a user drives it, with c:\mydownloads set up by each test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/dirwatch_run.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using dirwatch_test::InWatched;
using dirwatch_test::kWatched;

constexpr auto kNoBoxWait = 1500ms;  // how long "no box" is watched for

// c:\mydownloads as each test sets it up.
class DirwatchExe : public dirwatch_test::DirwatchTest {
 protected:
  // The next box: a window of the program other than its main window, and the only one
  // besides it.
  windriver::WindowView NextBox(windriver::Timeout timeout = windriver::kDefaultTimeout) {
    const HWND box = program_->WaitForWindow({.except = {window_}}, timeout);
    const std::vector<HWND> visible = program_->VisibleWindows();
    EXPECT_EQ(visible.size(), 2u) << "more than one box at once:"
                                  << windriver::DescribeWindows(visible);
    return windriver::ReadWindow(box);
  }

  // True when no box shows up within kNoBoxWait.
  bool NoBox() {
    try {
      const HWND box = program_->WaitForWindow({.except = {window_}}, kNoBoxWait);
      ADD_FAILURE() << "unexpected box: " << windriver::ReadWindow(box).Describe();
      return false;
    } catch (const windriver::Error&) {
      return true;
    }
  }

  static void ExpectPlainBox(const windriver::WindowView& box, const std::string& text) {
    EXPECT_EQ(box.Text(), text);
    EXPECT_EQ(box.caption, "");
    EXPECT_FALSE(box.has_icon);
    EXPECT_EQ(box.ButtonLabels(), Strings{"OK"});
  }
};

TEST_F(DirwatchExe, AMissingDirectoryIsToldAndNoWindowOpens) {
  windriver::Process process = windriver::Process::Launch("dirwatch.exe");
  const HWND box = process.WaitForWindow();
  EXPECT_EQ(process.VisibleWindows(), std::vector<HWND>{box})
      << windriver::DescribeWindows(process.VisibleWindows());
  const windriver::WindowView view = windriver::ReadWindow(box);
  ExpectPlainBox(view, "Directory c:\\mydownloads doesnt exist");
  windriver::PressButton(box, "OK");
  EXPECT_EQ(process.ExitCode(), 0u);
}

TEST_F(DirwatchExe, APathThatCannotBeWatchedFailsAndTheWindowClosesByItself) {
  // A file passes the existence test, but the system does not watch a file for changes.
  windriver::AppendTo(kWatched);
  Start();
  const windriver::WindowView box = NextBox();
  ExpectPlainBox(box, "init failed");
  windriver::PressButton(box.hwnd, "OK");
  EXPECT_TRUE(windriver::WaitForWindowGone(window_)) << "the window stays";
  EXPECT_EQ(program_->ExitCode(), 0u);
}

TEST_F(DirwatchExe, TheWindowHasItsTitleAndOneButton) {
  MakeWatched();
  Start();
  const windriver::WindowView view = windriver::ReadWindow(window_);
  EXPECT_EQ(view.caption, "File Change Window");
  EXPECT_EQ(view.ButtonLabels(), Strings{"Close"});
  EXPECT_EQ(view.controls.size(), 1u) << view.Describe();
  EXPECT_EQ(program_->VisibleWindows(), std::vector<HWND>{window_});
  CloseAndExpectExitZero();
}

enum class Ending { CloseButton, WindowSystemClose, SessionEnd };

const char* NameOf(Ending ending) {
  switch (ending) {
    case Ending::CloseButton:
      return "CloseButton";
    case Ending::WindowSystemClose:
      return "WindowSystemClose";
    case Ending::SessionEnd:
      return "SessionEnd";
  }
  return "Unknown";
}

void PrintTo(Ending ending, std::ostream* out) { *out << NameOf(ending); }

class DirwatchEnding : public DirwatchExe, public ::testing::WithParamInterface<Ending> {};

TEST_P(DirwatchEnding, EndsWithExitCodeZero) {
  MakeWatched();
  Start();
  switch (GetParam()) {
    case Ending::CloseButton:
      windriver::PressButton(window_, "Close");
      break;
    case Ending::WindowSystemClose:
      windriver::PostClose(window_);
      break;
    case Ending::SessionEnd:
      EXPECT_TRUE(windriver::SendQueryEndSession(window_).has_value());
      EXPECT_TRUE(windriver::SendEndSession(window_, true));
      break;
  }
  EXPECT_EQ(program_->ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DirwatchEnding,
                         ::testing::Values(Ending::CloseButton, Ending::WindowSystemClose,
                                           Ending::SessionEnd),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           return std::string(NameOf(param_info.param));
                         });

TEST_F(DirwatchExe, EverySizeChangeShowsFileChanged) {
  MakeWatched();
  Start();
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(testing::Message() << "change " << change);
    windriver::AppendTo(InWatched("watched.txt"));
    const windriver::WindowView box = NextBox();
    ExpectPlainBox(box, "FileChanged");
    CloseBox(box.hwnd);
  }
  EXPECT_TRUE(NoBox());
  CloseAndExpectExitZero();
}

TEST_F(DirwatchExe, ChangesWhileABoxIsOpenGiveTheirBoxesOneAfterAnother) {
  MakeWatched();
  Start();
  windriver::AppendTo(InWatched("watched.txt"));
  const windriver::WindowView first = NextBox();
  ExpectPlainBox(first, "FileChanged");

  // Two more changes, each its own report, while the first box stays open.
  for (int change = 0; change < 2; ++change) {
    std::this_thread::sleep_for(300ms);
    windriver::AppendTo(InWatched("watched.txt"));
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program_->VisibleWindows().size(), 2u)
      << windriver::DescribeWindows(program_->VisibleWindows());

  CloseBox(first.hwnd);
  for (int queued = 0; queued < 2; ++queued) {
    SCOPED_TRACE(testing::Message() << "queued box " << queued);
    const windriver::WindowView box = NextBox();
    ExpectPlainBox(box, "FileChanged");
    CloseBox(box.hwnd);
  }
  EXPECT_TRUE(NoBox());
  CloseAndExpectExitZero();
}

// A storm of changes while a box is open, then the window is closed or the session ends:
// the waiting changes fold to at most ten boxes after the open one, then the program ends.
class DirwatchStormEnding : public DirwatchExe, public ::testing::WithParamInterface<Ending> {};

TEST_P(DirwatchStormEnding, AtMostTenBoxesFollowTheOpenOneThenTheProgramEnds) {
  constexpr int kMostBoxes = 1 + 10;  // the open one and the changes that may wait
  MakeWatched();
  Start();
  windriver::AppendTo(InWatched("storm.txt"));
  ExpectPlainBox(NextBox(), "FileChanged");

  win32::UniqueFile file = windriver::OpenForAppend(InWatched("storm.txt"));
  ASSERT_TRUE(file);
  long appends = 0;
  const ULONGLONG storm_end = GetTickCount64() + 1000;
  while (GetTickCount64() < storm_end) {
    if (windriver::Append(file.get())) ++appends;
  }
  std::this_thread::sleep_for(300ms);  // the last reports reach the window
  if (GetParam() == Ending::SessionEnd) {
    EXPECT_TRUE(windriver::SendQueryEndSession(window_).has_value());
    EXPECT_TRUE(windriver::SendEndSession(window_, true));
  } else {
    windriver::PostClose(window_);
  }

  // Close boxes as they come; a few more than allowed is enough to tell a storm that did
  // not fold.
  int boxes = 0;
  while (program_->Running() && boxes <= kMostBoxes + 5) {
    HWND box = nullptr;
    try {
      box = program_->WaitForWindow({.except = {window_}}, 2000ms);
    } catch (const windriver::Error&) {
      break;
    }
    EXPECT_EQ(windriver::ReadWindow(box).Text(), "FileChanged");
    windriver::PressButton(box, "OK");
    EXPECT_TRUE(windriver::WaitForWindowGone(box));
    ++boxes;
  }
  EXPECT_GT(appends, 1000);
  EXPECT_LE(boxes, kMostBoxes) << "boxes after " << appends << " appends";
  EXPECT_GE(boxes, 2) << "the changes of the storm gave no box after the open one";
  EXPECT_EQ(program_->ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DirwatchStormEnding,
                         ::testing::Values(Ending::WindowSystemClose, Ending::SessionEnd),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           return std::string(NameOf(param_info.param));
                         });

TEST_F(DirwatchExe, SubdirectoryChangesAndRenamesGiveNoBox) {
  MakeWatched();
  ASSERT_TRUE(CreateDirectoryA(InWatched("sub").c_str(), nullptr));
  windriver::AppendTo(InWatched("before.txt"));
  Start();

  windriver::AppendTo(InWatched("sub\\inner.txt"));
  EXPECT_TRUE(NoBox()) << "a change in a subdirectory";
  ASSERT_TRUE(MoveFileA(InWatched("before.txt").c_str(), InWatched("after.txt").c_str()));
  EXPECT_TRUE(NoBox()) << "a rename";

  // Still watching: a change of size on its own level is shown.
  windriver::AppendTo(InWatched("after.txt"));
  CloseBox(NextBox().hwnd);
  CloseAndExpectExitZero();
}

TEST_F(DirwatchExe, StaysResponsiveUnderChangesAndIdleWithout) {
  MakeWatched();
  ASSERT_TRUE(CreateDirectoryA(InWatched("sub").c_str(), nullptr));
  Start();

  // A mixed run of changes: reported ones, unreported ones, and bursts while a box is open.
  const std::vector<std::string> files = {InWatched("a.txt"), InWatched("sub\\b.txt"),
                                          InWatched("a.txt"), InWatched("c.txt")};
  int reported = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& file : files) {
      windriver::AppendTo(file);
      EXPECT_TRUE(windriver::Answers(window_)) << "round " << round << ", " << file;
      EXPECT_LE(program_->VisibleWindows().size(), 2u)
          << windriver::DescribeWindows(program_->VisibleWindows());
    }
    // Close the boxes as they come until none follows.
    for (;;) {
      HWND box = nullptr;
      try {
        box = program_->WaitForWindow({.except = {window_}}, 1000ms);
      } catch (const windriver::Error&) {
        break;
      }
      EXPECT_EQ(program_->VisibleWindows().size(), 2u);
      EXPECT_EQ(windriver::ReadWindow(box).Text(), "FileChanged");
      windriver::PressButton(box, "OK");
      EXPECT_TRUE(windriver::WaitForWindowGone(box));
      EXPECT_TRUE(windriver::Answers(window_));
      ++reported;
    }
  }
  EXPECT_GE(reported, 3);

  // Nothing changes now: the program waits and takes (almost) no processor time.
  const std::uint64_t cpu_before = windriver::CpuTime(program_->handle());
  const ULONGLONG wall_before = GetTickCount64();
  std::this_thread::sleep_for(2s);
  const std::uint64_t cpu_used = windriver::CpuTime(program_->handle()) - cpu_before;
  const ULONGLONG wall_100ns = (GetTickCount64() - wall_before) * 10000;
  EXPECT_LT(cpu_used * 10, wall_100ns) << "busy while idle: " << cpu_used / 10000 << " ms CPU";

  CloseAndExpectExitZero();
}

struct HiddenSearch {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK AddHiddenDialog(HWND hwnd, LPARAM param) {
  auto& search = *reinterpret_cast<HiddenSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == search.process && !IsWindowVisible(hwnd) && windriver::ClassNameOf(hwnd) == "#32770")
    search.found.push_back(hwnd);
  return TRUE;
}

// The program's hidden dialogs: the spare box its loop keeps after a box.
std::vector<HWND> HiddenDialogs(DWORD process) {
  HiddenSearch search{process, {}};
  EnumWindows(AddHiddenDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A hidden dialog of the program that is none of those given; null when none comes in 20 s.
HWND WaitForHiddenDialog(DWORD process, const std::vector<HWND>& except) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (HWND hwnd : HiddenDialogs(process))
      if (std::find(except.begin(), except.end(), hwnd) == except.end()) return hwnd;
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

// Another program sends dirwatch's hidden spare box WM_NCDESTROY, which destroys nothing, and
// shows it: dirwatch keeps one spare, hidden, its next box works, and it ends with code 0.
TEST_F(DirwatchExe, OtherProgramsMessagesToTheSpareBoxLeaveOneHiddenSpare) {
  MakeWatched();
  Start();
  windriver::AppendTo(InWatched("watched.txt"));
  CloseBox(NextBox().hwnd);
  std::vector<HWND> sent_to;
  HWND spare = WaitForHiddenDialog(program_->id(), sent_to);
  for (int round = 0; round < 10 && spare != nullptr; ++round) {
    SendMessageA(spare, WM_NCDESTROY, 0, 0);
    sent_to.push_back(spare);
    // Made again, in place of the one sent to or beside it.
    spare = WaitForHiddenDialog(program_->id(), sent_to);
  }
  ASSERT_NE(spare, nullptr) << "no spare box after " << sent_to.size() << " WM_NCDESTROY";
  EXPECT_EQ(HiddenDialogs(program_->id()).size(), 1u) << "hidden windows left behind";

  ShowWindow(spare, SW_SHOWNA);
  EXPECT_FALSE(IsWindowVisible(spare)) << "the spare shown by another program";
  EXPECT_TRUE(NoBox());
  windriver::AppendTo(InWatched("watched.txt"));
  const windriver::WindowView box = NextBox();
  ExpectPlainBox(box, "FileChanged");
  CloseBox(box.hwnd);
  CloseAndExpectExitZero();
}

}  // namespace
