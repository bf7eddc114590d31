// The library against a plain system message box in a process of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windriver/windriver.h"

namespace {

using Strings = std::vector<std::string>;

TEST(Automation, ReadsAQuestionBox) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const HWND box = fixture.WaitForWindow({.caption = "Fixture Box"});
  const windriver::WindowView view = windriver::ReadWindow(box);

  EXPECT_EQ(view.caption, "Fixture Box");
  EXPECT_EQ(view.Text(), "First line\nSecond line");
  EXPECT_TRUE(view.has_icon);
  // ReadWindow sorts the buttons by their left edge, so this is their order on the screen.
  EXPECT_EQ(view.ButtonLabels(), (Strings{"Yes", "No", "Cancel"}));
  // The fixture passes MB_DEFBUTTON2, which makes the second button, No, the default instead of
  // Yes.
  EXPECT_EQ(view.DefaultButton(), "No");
  EXPECT_EQ(fixture.VisibleWindows(), std::vector<HWND>{box});
  // A message box is a dialog, so its class name alone leads to the same window.
  EXPECT_EQ(fixture.WaitForWindow({.class_name = "#32770"}), box);
  fixture.Terminate();
}

TEST(Automation, ReadsAPlainBox) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe", "plain");
  // The plain box has an empty caption, so the wait is given no criteria and takes the window the
  // process shows.
  const windriver::WindowView view = windriver::ReadWindow(fixture.WaitForWindow());
  EXPECT_EQ(view.caption, "");
  EXPECT_EQ(view.Text(), "Just text");
  EXPECT_FALSE(view.has_icon);
  EXPECT_EQ(view.ButtonLabels(), Strings{"OK"});
}

TEST(Automation, FindsABoxByItsTextAndPollsAsFinelyAsAsked) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const std::string text = "First line\nSecond line";
  const HWND box = fixture.WaitForWindow({.text = text}, windriver::kDefaultTimeout,
                                         windriver::PollInterval(250));
  EXPECT_EQ(windriver::ReadWindow(box).caption, "Fixture Box");
  EXPECT_EQ(windriver::FindVisibleWindow(fixture.id(), {.text = text}), box);
  // The text has to match as a whole, both lines joined by '\n'; the first line alone finds
  // nothing.
  EXPECT_EQ(windriver::FindVisibleWindow(fixture.id(), {.text = "First line"}), nullptr);
  // The box matches by its text, but except takes it out, and no other window is left to find.
  EXPECT_EQ(windriver::FindVisibleWindow(fixture.id(), {.text = text, .except = {box}}), nullptr);
  // The press ends the box, so it has to come after every lookup above.
  windriver::PressButton(box, "Cancel");
  EXPECT_TRUE(
      windriver::WaitForWindowGone(box, windriver::kDefaultTimeout, windriver::PollInterval(250)));
}

TEST(Automation, PressedButtonEndsTheBoxWithItsCode) {
  const struct {
    const char* label;
    // "&No" is given with its mnemonic mark and the others without, so PressButton has to accept
    // both forms. The fixture returns MessageBoxA's result from WinMain, so each button's id
    // becomes the exit code.
    DWORD code;
  } cases[] = {{"Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
  for (const auto& c : cases) {
    // A press ends the process, so every case needs a new one.
    windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
    const HWND box = fixture.WaitForWindow({.caption = "Fixture Box"});
    windriver::PressButton(box, c.label);
    EXPECT_EQ(fixture.ExitCode(), c.code) << c.label;
  }
}

TEST(Automation, PressingAMissingButtonNamesTheButtonsThere) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  try {
    windriver::PressButton(box, "Retry");
    // FAIL leaves the test with a return, so a press that raises no error does not run on into the
    // handler.
    FAIL() << "no error";
  } catch (const windriver::Error& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("\"Retry\""), std::string::npos) << what;
    // The form is that of WindowView::Describe: each label in brackets, with a star after the
    // default one.
    EXPECT_NE(what.find("[Yes] [No*] [Cancel]"), std::string::npos) << what;
  }
}

TEST(Automation, WaitTimeoutSaysWhatWasAwaitedAndSeen) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  try {
    // No window of the fixture has this caption, so the wait must run out. The 300 ms keep the
    // test short and come back in the expected message.
    fixture.WaitForWindow({.caption = "Never There", .except = {box}}, windriver::Timeout(300));
    FAIL() << "no error";
  } catch (const windriver::Error& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("windriver_fixture.exe"), std::string::npos) << what;
    EXPECT_NE(
        what.find("waited 300 ms for a visible top-level window with caption \"Never There\""),
        std::string::npos)
        << what;
    // The box is excluded from the search, yet the error must still list it among the windows
    // seen.
    EXPECT_NE(what.find("caption \"Fixture Box\""), std::string::npos) << what;
  }
}

TEST(Automation, WaitStopsWhenTheProcessEnds) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  windriver::PressButton(box, "Yes");
  try {
    // Without except, the box could satisfy this wait while it is still closing. With it, the end
    // of the process is what stops the wait, and 6 is IDYES, the code of the pressed button.
    fixture.WaitForWindow({.except = {box}});
    FAIL() << "no error";
  } catch (const windriver::Error& error) {
    EXPECT_NE(std::string(error.what()).find("ended with exit code 6"), std::string::npos)
        << error.what();
  }
}

TEST(Automation, TerminateEndsAProcessWithTheGivenCode) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  fixture.WaitForWindow();
  fixture.Terminate(42);
  EXPECT_FALSE(fixture.Running());
  // A zero time-out leaves no room for waiting: the process must have ended by the time Terminate
  // returns. 42 is none of the box's button codes, so it can only come from the call.
  EXPECT_EQ(fixture.ExitCode(windriver::Timeout(0)), 42u);
}

TEST(Automation, PostCloseEndsABoxThatHasCancel) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  // A message box takes a close request as Cancel when it has that button, hence IDCANCEL as the
  // exit code below.
  windriver::PostClose(box);
  EXPECT_TRUE(windriver::WaitForWindowGone(box));
  EXPECT_EQ(fixture.ExitCode(), static_cast<DWORD>(IDCANCEL));
}

TEST(Automation, LaunchOfAMissingExeFails) {
  EXPECT_THROW(windriver::Process::Launch("no_such_program.exe"), windriver::Error);
}

TEST(Automation, CapturesTheBoxAsShown) {
  windriver::Process fixture = windriver::Process::Launch("windriver_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  RECT rect{};
  // The size checks below need a real rectangle, so a failure here ends the test. Right and bottom
  // lie just outside the window, so plain differences give its width and height.
  ASSERT_TRUE(GetWindowRect(box, &rect));
  const windriver::Image image = windriver::CaptureWindow(box);
  EXPECT_EQ(image.width, static_cast<std::uint32_t>(rect.right - rect.left));
  EXPECT_EQ(image.height, static_cast<std::uint32_t>(rect.bottom - rect.top));
  // A box with a caption, text and buttons is not one flat colour.
  const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
  // When it is, its colour tells a box not yet on the screen (the display's black) from a
  // window above it.
  EXPECT_GT(*high - *low, 64) << "the first pixel: " << int{image.rgb[0]} << ","
                              << int{image.rgb[1]} << "," << int{image.rgb[2]};

  char folder[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  // GetTempPathA ends the folder with a backslash, so the name can follow directly.
  const std::string path = std::string(folder) + "windriver_capture_test.png";
  windriver::SaveWindowPng(box, path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
  // The bytes are already in png; the file is closed first because an open stream can keep
  // DeleteFileA from removing it.
  file.close();
  DeleteFileA(path.c_str());
  const windriver::DecodedPng saved = windriver::DecodePng(png);
  // Only the sizes are compared, not the pixels of the two images.
  EXPECT_EQ(saved.width, image.width);
  EXPECT_EQ(saved.height, image.height);
}

}  // namespace
