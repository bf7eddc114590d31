// dirwatch.exe driven as a user drives it, with c:\mydownloads set up by each test.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "uia/uia.h"
#include "win32/error_text.h"
#include "win32/unique_handle.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

constexpr const char* kWatched = "c:\\mydownloads";
constexpr auto kNoBoxWait = 1500ms;  // how long "no box" is watched for

void RemoveWatched() {
  std::error_code ignored;
  std::filesystem::remove_all(kWatched, ignored);
}

std::string InWatched(const std::string& name) { return std::string(kWatched) + "\\" + name; }

// c:\mydownloads as the test wants it; removed again afterwards.
class DirwatchExe : public ::testing::Test {
 protected:
  void SetUp() override { RemoveWatched(); }
  void TearDown() override { RemoveWatched(); }

  static void MakeWatchedDirectory() {
    ASSERT_TRUE(CreateDirectoryA(kWatched, nullptr)) << win32::ErrorText(GetLastError());
  }

  // Starts dirwatch on an existing c:\mydownloads and waits for its window.
  struct Started {
    uia::Process process;
    HWND window;
  };
  static Started Start() {
    uia::Process process = uia::Process::Launch("dirwatch.exe");
    const HWND window = process.WaitForWindow({.caption = "File Change Window"});
    return {std::move(process), window};
  }

  // The next box: a window of the process other than those in seen, and the only one besides
  // the main window.
  static uia::WindowView NextBox(const uia::Process& process, HWND window,
                                 uia::Timeout timeout = uia::kDefaultTimeout) {
    const HWND box = process.WaitForWindow({.except = {window}}, timeout);
    const std::vector<HWND> visible = process.VisibleWindows();
    EXPECT_EQ(visible.size(), 2u) << "more than one box at once:" << uia::DescribeWindows(visible);
    return uia::ReadWindow(box);
  }

  // True when no box shows up within kNoBoxWait.
  static bool NoBoxFor(const uia::Process& process, HWND window) {
    try {
      const HWND box = process.WaitForWindow({.except = {window}}, kNoBoxWait);
      ADD_FAILURE() << "unexpected box: " << uia::ReadWindow(box).Describe();
      return false;
    } catch (const uia::Error&) {
      return true;
    }
  }

  static void ExpectPlainBox(const uia::WindowView& box, const std::string& text) {
    EXPECT_EQ(box.Text(), text);
    EXPECT_EQ(box.caption, "");
    EXPECT_FALSE(box.has_icon);
    EXPECT_EQ(box.ButtonLabels(), Strings{"OK"});
  }

  static void CloseBox(const uia::WindowView& box) {
    uia::PressButton(box.hwnd, "OK");
    EXPECT_TRUE(uia::WaitForWindowGone(box.hwnd)) << "the box stays";
  }
};

TEST_F(DirwatchExe, AMissingDirectoryIsToldAndNoWindowOpens) {
  uia::Process process = uia::Process::Launch("dirwatch.exe");
  const HWND box = process.WaitForWindow();
  EXPECT_EQ(process.VisibleWindows(), std::vector<HWND>{box})
      << uia::DescribeWindows(process.VisibleWindows());
  const uia::WindowView view = uia::ReadWindow(box);
  ExpectPlainBox(view, "Directory c:\\mydownloads doesnt exist");
  uia::PressButton(box, "OK");
  EXPECT_EQ(process.ExitCode(), 0u);
}

TEST_F(DirwatchExe, APathThatCannotBeWatchedFailsAndTheWindowClosesByItself) {
  // A file passes the existence test, but the system does not watch a file for changes.
  uia::AppendTo(kWatched);
  uia::Process process = uia::Process::Launch("dirwatch.exe");
  const HWND window = process.WaitForWindow({.caption = "File Change Window"});
  const uia::WindowView box = NextBox(process, window);
  ExpectPlainBox(box, "init failed");
  uia::PressButton(box.hwnd, "OK");
  EXPECT_TRUE(uia::WaitForWindowGone(window)) << "the window stays";
  EXPECT_EQ(process.ExitCode(), 0u);
}

TEST_F(DirwatchExe, TheWindowHasItsTitleAndOneButton) {
  MakeWatchedDirectory();
  Started dirwatch = Start();
  const uia::WindowView view = uia::ReadWindow(dirwatch.window);
  EXPECT_EQ(view.caption, "File Change Window");
  EXPECT_EQ(view.ButtonLabels(), Strings{"Close"});
  EXPECT_EQ(view.controls.size(), 1u) << view.Describe();
  EXPECT_EQ(dirwatch.process.VisibleWindows(), std::vector<HWND>{dirwatch.window});
  uia::PressButton(dirwatch.window, "Close");
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

enum class Ending { CloseButton, WindowSystemClose, SessionEnd };

class DirwatchEnding : public DirwatchExe, public ::testing::WithParamInterface<Ending> {};

TEST_P(DirwatchEnding, EndsWithExitCodeZero) {
  MakeWatchedDirectory();
  Started dirwatch = Start();
  switch (GetParam()) {
    case Ending::CloseButton:
      uia::PressButton(dirwatch.window, "Close");
      break;
    case Ending::WindowSystemClose:
      uia::PostClose(dirwatch.window);
      break;
    case Ending::SessionEnd:
      EXPECT_TRUE(uia::SendQueryEndSession(dirwatch.window).has_value());
      EXPECT_TRUE(uia::SendEndSession(dirwatch.window, true));
      break;
  }
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DirwatchEnding,
                         ::testing::Values(Ending::CloseButton, Ending::WindowSystemClose,
                                           Ending::SessionEnd),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           switch (param_info.param) {
                             case Ending::CloseButton:
                               return std::string("CloseButton");
                             case Ending::WindowSystemClose:
                               return std::string("WindowSystemClose");
                             case Ending::SessionEnd:
                               return std::string("SessionEnd");
                           }
                           return std::string("Unknown");
                         });

TEST_F(DirwatchExe, EverySizeChangeShowsFileChanged) {
  MakeWatchedDirectory();
  Started dirwatch = Start();
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(testing::Message() << "change " << change);
    uia::AppendTo(InWatched("watched.txt"));
    const uia::WindowView box = NextBox(dirwatch.process, dirwatch.window);
    ExpectPlainBox(box, "FileChanged");
    CloseBox(box);
  }
  EXPECT_TRUE(NoBoxFor(dirwatch.process, dirwatch.window));
  uia::PressButton(dirwatch.window, "Close");
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

TEST_F(DirwatchExe, ChangesWhileABoxIsOpenGiveTheirBoxesOneAfterAnother) {
  MakeWatchedDirectory();
  Started dirwatch = Start();
  uia::AppendTo(InWatched("watched.txt"));
  const uia::WindowView first = NextBox(dirwatch.process, dirwatch.window);
  ExpectPlainBox(first, "FileChanged");

  // Two more changes, each its own report, while the first box stays open.
  for (int change = 0; change < 2; ++change) {
    std::this_thread::sleep_for(300ms);
    uia::AppendTo(InWatched("watched.txt"));
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(dirwatch.process.VisibleWindows().size(), 2u)
      << uia::DescribeWindows(dirwatch.process.VisibleWindows());

  CloseBox(first);
  for (int queued = 0; queued < 2; ++queued) {
    SCOPED_TRACE(testing::Message() << "queued box " << queued);
    const uia::WindowView box = NextBox(dirwatch.process, dirwatch.window);
    ExpectPlainBox(box, "FileChanged");
    CloseBox(box);
  }
  EXPECT_TRUE(NoBoxFor(dirwatch.process, dirwatch.window));
  uia::PressButton(dirwatch.window, "Close");
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

// A storm of changes while a box is open, then the window is closed or the session ends:
// the waiting changes fold to at most ten boxes after the open one, then the program ends.
class DirwatchStormEnding : public DirwatchExe, public ::testing::WithParamInterface<Ending> {};

TEST_P(DirwatchStormEnding, AtMostTenBoxesFollowTheOpenOneThenTheProgramEnds) {
  constexpr int kMostBoxes = 1 + 10;  // the open one and the changes that may wait
  MakeWatchedDirectory();
  Started dirwatch = Start();
  uia::AppendTo(InWatched("storm.txt"));
  ExpectPlainBox(NextBox(dirwatch.process, dirwatch.window), "FileChanged");

  win32::UniqueFile file = uia::OpenForAppend(InWatched("storm.txt"));
  ASSERT_TRUE(file);
  long appends = 0;
  const ULONGLONG storm_end = GetTickCount64() + 1000;
  while (GetTickCount64() < storm_end) {
    if (uia::Append(file.get())) ++appends;
  }
  std::this_thread::sleep_for(300ms);  // the last reports reach the window
  if (GetParam() == Ending::SessionEnd) {
    EXPECT_TRUE(uia::SendQueryEndSession(dirwatch.window).has_value());
    EXPECT_TRUE(uia::SendEndSession(dirwatch.window, true));
  } else {
    uia::PostClose(dirwatch.window);
  }

  // Close boxes as they come; a few more than allowed is enough to tell a storm that did
  // not fold.
  int boxes = 0;
  while (dirwatch.process.Running() && boxes <= kMostBoxes + 5) {
    HWND box = nullptr;
    try {
      box = dirwatch.process.WaitForWindow({.except = {dirwatch.window}}, 2000ms);
    } catch (const uia::Error&) {
      break;
    }
    EXPECT_EQ(uia::ReadWindow(box).Text(), "FileChanged");
    uia::PressButton(box, "OK");
    EXPECT_TRUE(uia::WaitForWindowGone(box));
    ++boxes;
  }
  EXPECT_GT(appends, 1000);
  EXPECT_LE(boxes, kMostBoxes) << "boxes after " << appends << " appends";
  EXPECT_GE(boxes, 2) << "the changes of the storm gave no box after the open one";
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DirwatchStormEnding,
                         ::testing::Values(Ending::WindowSystemClose, Ending::SessionEnd),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           return std::string(param_info.param == Ending::SessionEnd
                                                  ? "SessionEnd"
                                                  : "WindowSystemClose");
                         });

TEST_F(DirwatchExe, SubdirectoryChangesAndRenamesGiveNoBox) {
  MakeWatchedDirectory();
  ASSERT_TRUE(CreateDirectoryA(InWatched("sub").c_str(), nullptr));
  uia::AppendTo(InWatched("before.txt"));
  Started dirwatch = Start();

  uia::AppendTo(InWatched("sub\\inner.txt"));
  EXPECT_TRUE(NoBoxFor(dirwatch.process, dirwatch.window)) << "a change in a subdirectory";
  ASSERT_TRUE(MoveFileA(InWatched("before.txt").c_str(), InWatched("after.txt").c_str()));
  EXPECT_TRUE(NoBoxFor(dirwatch.process, dirwatch.window)) << "a rename";

  // Still watching: a change of size on its own level is shown.
  uia::AppendTo(InWatched("after.txt"));
  CloseBox(NextBox(dirwatch.process, dirwatch.window));
  uia::PressButton(dirwatch.window, "Close");
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

TEST_F(DirwatchExe, StaysResponsiveUnderChangesAndIdleWithout) {
  MakeWatchedDirectory();
  ASSERT_TRUE(CreateDirectoryA(InWatched("sub").c_str(), nullptr));
  Started dirwatch = Start();

  // A mixed run of changes: reported ones, unreported ones, and bursts while a box is open.
  const std::vector<std::string> files = {InWatched("a.txt"), InWatched("sub\\b.txt"),
                                          InWatched("a.txt"), InWatched("c.txt")};
  int reported = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& file : files) {
      uia::AppendTo(file);
      EXPECT_TRUE(uia::Answers(dirwatch.window)) << "round " << round << ", " << file;
      EXPECT_LE(dirwatch.process.VisibleWindows().size(), 2u)
          << uia::DescribeWindows(dirwatch.process.VisibleWindows());
    }
    // Close the boxes as they come until none follows.
    for (;;) {
      HWND box = nullptr;
      try {
        box = dirwatch.process.WaitForWindow({.except = {dirwatch.window}}, 1000ms);
      } catch (const uia::Error&) {
        break;
      }
      EXPECT_EQ(dirwatch.process.VisibleWindows().size(), 2u);
      EXPECT_EQ(uia::ReadWindow(box).Text(), "FileChanged");
      uia::PressButton(box, "OK");
      EXPECT_TRUE(uia::WaitForWindowGone(box));
      EXPECT_TRUE(uia::Answers(dirwatch.window));
      ++reported;
    }
  }
  EXPECT_GE(reported, 3);

  // Nothing changes now: the program waits and takes (almost) no processor time.
  const std::uint64_t cpu_before = uia::CpuTime(dirwatch.process.handle());
  const ULONGLONG wall_before = GetTickCount64();
  std::this_thread::sleep_for(2s);
  const std::uint64_t cpu_used = uia::CpuTime(dirwatch.process.handle()) - cpu_before;
  const ULONGLONG wall_100ns = (GetTickCount64() - wall_before) * 10000;
  EXPECT_LT(cpu_used * 10, wall_100ns) << "busy while idle: " << cpu_used / 10000 << " ms CPU";

  uia::PressButton(dirwatch.window, "Close");
  EXPECT_EQ(dirwatch.process.ExitCode(), 0u);
}

}  // namespace
