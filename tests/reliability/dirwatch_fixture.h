#pragma once
// dirwatch.exe running on c:\mydownloads, watched from outside as a user would see it.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "uia/uia.h"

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

class DirwatchRun : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The one visible top-level window that is not the main window, null when there is none;
  // fails the test when there are two.
  HWND TheOneBox();
  // Presses OK on box and waits until it is gone.
  void CloseBox(HWND box);
  // Closes boxes as they come until none has come for quiet_ms; the number closed.
  int CloseBoxesUntilQuiet(DWORD quiet_ms, DWORD limit_ms);
  // Presses Close and expects the program to end with code 0.
  void CloseAndExpectExitZero();

  std::optional<uia::Process> program_;
  HWND window_ = nullptr;
  std::size_t most_boxes_at_once_ = 0;
};

}  // namespace dirwatch_test
