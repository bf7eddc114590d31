#pragma once
// dirwatch.exe on c:\mydownloads, driven from outside as a user drives it: the fixture of the
// end-to-end and the reliability tests.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "windriver/windriver.h"

namespace dirwatch_test {

inline constexpr char kWatched[] = "c:\\mydownloads";
inline constexpr char kTitle[] = "File Change Window";
inline constexpr char kChanged[] = "FileChanged";

// Removes path and everything in it, from the Linux side where the system allows it: a
// directory removed through Windows calls stays until its last handle is closed, and the
// program under test holds one.
bool RemoveTree(const std::string& path);
// Empties or creates c:\mydownloads as a directory.
bool ResetWatched();
// The path of name in c:\mydownloads.
std::string InWatched(const std::string& name);

// Each test begins with no c:\mydownloads and leaves none behind, nor a program running.
class DirwatchTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes c:\mydownloads an empty directory.
  static void MakeWatched();
  // Starts dirwatch.exe and waits for its window.
  void Start();

  // The one visible top-level window that is not the main window, null when there is none;
  // fails the test when there are two.
  HWND TheOneBox();
  // Expects box to say "FileChanged", presses OK and waits until it is gone.
  void CloseBox(HWND box);
  // Closes boxes as they come until none has come for quiet_ms; the number closed.
  int CloseBoxesUntilQuiet(DWORD quiet_ms, DWORD limit_ms);
  // Presses Close and expects the program to end with code 0.
  void CloseAndExpectExitZero();

  std::optional<windriver::Process> program_;
  HWND window_ = nullptr;
  std::size_t most_boxes_at_once_ = 0;
};

// dirwatch.exe already watching an empty c:\mydownloads when each test begins.
class DirwatchRun : public DirwatchTest {
 protected:
  void SetUp() override;
};

}  // namespace dirwatch_test
