// The library against a plain system message box in a process of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "uia/uia.h"

namespace {

using Strings = std::vector<std::string>;

// One ReadWindow snapshot serves the checks of caption, text, icon and buttons. The box must also
// be the process's sole visible window, and a search by the dialog class #32770 must lead to the
// same handle. No button is pressed, so Terminate ends the process.
TEST(Automation, ReadsAQuestionBox) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const HWND box = fixture.WaitForWindow({.caption = "Fixture Box"});
  const uia::WindowView view = uia::ReadWindow(box);

  EXPECT_EQ(view.caption, "Fixture Box");
  EXPECT_EQ(view.Text(), "First line\nSecond line");
  EXPECT_TRUE(view.has_icon);
  EXPECT_EQ(view.ButtonLabels(), (Strings{"Yes", "No", "Cancel"}));
  EXPECT_EQ(view.DefaultButton(), "No");
  EXPECT_EQ(fixture.VisibleWindows(), std::vector<HWND>{box});
  EXPECT_EQ(fixture.WaitForWindow({.class_name = "#32770"}), box);
  fixture.Terminate();
}

// The box has an empty caption, so the wait names no criteria and takes the window the process
// shows.
TEST(Automation, ReadsAPlainBox) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe", "plain");
  const uia::WindowView view = uia::ReadWindow(fixture.WaitForWindow());
  EXPECT_EQ(view.caption, "");
  EXPECT_EQ(view.Text(), "Just text");
  EXPECT_FALSE(view.has_icon);
  EXPECT_EQ(view.ButtonLabels(), Strings{"OK"});
}

// The text criterion is compared with the whole text, so both lines find the box.
TEST(Automation, FindsABoxByItsTextAndPollsAsFinelyAsAsked) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const std::string text = "First line\nSecond line";
  const HWND box =
      fixture.WaitForWindow({.text = text}, uia::kDefaultTimeout, uia::PollInterval(250));
  EXPECT_EQ(uia::ReadWindow(box).caption, "Fixture Box");
  EXPECT_EQ(uia::FindVisibleWindow(fixture.id(), {.text = text}), box);
  // The first line alone is only part of the text and must not match.
  EXPECT_EQ(uia::FindVisibleWindow(fixture.id(), {.text = "First line"}), nullptr);
  // An excluded handle stays out even though its text matches.
  EXPECT_EQ(uia::FindVisibleWindow(fixture.id(), {.text = text, .except = {box}}), nullptr);
  uia::PressButton(box, "Cancel");
  EXPECT_TRUE(uia::WaitForWindowGone(box, uia::kDefaultTimeout, uia::PollInterval(250)));
}

// The fixture exits with the code of the pressed button: 6 for Yes, 7 for No, 2 for Cancel. A
// press ends the process, so each case launches its own.
TEST(Automation, PressedButtonEndsTheBoxWithItsCode) {
  const struct {
    const char* label;
    // "&No" carries the mnemonic mark while the label is read back as "No", so PressButton has to
    // find the button in spite of the ampersand.
    DWORD code;
  } cases[] = {{"Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
  for (const auto& c : cases) {
    uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
    const HWND box = fixture.WaitForWindow({.caption = "Fixture Box"});
    uia::PressButton(box, c.label);
    EXPECT_EQ(fixture.ExitCode(), c.code) << c.label;
  }
}

// The error must name both the label asked for and the buttons the box really has.
TEST(Automation, PressingAMissingButtonNamesTheButtonsThere) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  try {
    uia::PressButton(box, "Retry");
    // FAIL returns from the test, so this line is reached only if PressButton did not throw.
    FAIL() << "no error";
  } catch (const uia::Error& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("\"Retry\""), std::string::npos) << what;
    // The star marks the default button, here No.
    EXPECT_NE(what.find("[Yes] [No*] [Cancel]"), std::string::npos) << what;
  }
}

// The short timeout of 300 ms must turn up in the message, together with the criteria in words.
TEST(Automation, WaitTimeoutSaysWhatWasAwaitedAndSeen) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  try {
    fixture.WaitForWindow({.caption = "Never There", .except = {box}}, uia::Timeout(300));
    FAIL() << "no error";
  } catch (const uia::Error& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find("uia_fixture.exe"), std::string::npos) << what;
    EXPECT_NE(
        what.find("waited 300 ms for a visible top-level window with caption \"Never There\""),
        std::string::npos)
        << what;
    // The message also lists the windows seen, even the one that the search excluded.
    EXPECT_NE(what.find("caption \"Fixture Box\""), std::string::npos) << what;
  }
}

// Once the process has ended no window can come, so the wait must fail with the exit code instead
// of a timeout. Yes gives IDYES, which is 6.
TEST(Automation, WaitStopsWhenTheProcessEnds) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  uia::PressButton(box, "Yes");
  try {
    // Excluding the old box keeps it from satisfying the wait while it is still closing.
    fixture.WaitForWindow({.except = {box}});
    FAIL() << "no error";
  } catch (const uia::Error& error) {
    EXPECT_NE(std::string(error.what()).find("ended with exit code 6"), std::string::npos)
        << error.what();
  }
}

// Running is asked straight after Terminate, and ExitCode may wait 0 ms, so Terminate must not
// return before the process has ended.
TEST(Automation, TerminateEndsAProcessWithTheGivenCode) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  fixture.WaitForWindow();
  fixture.Terminate(42);
  EXPECT_FALSE(fixture.Running());
  EXPECT_EQ(fixture.ExitCode(uia::Timeout(0)), 42u);
}

// A message box with a Cancel button treats a close request as Cancel, hence the exit code
// IDCANCEL.
TEST(Automation, PostCloseEndsABoxThatHasCancel) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  uia::PostClose(box);
  EXPECT_TRUE(uia::WaitForWindowGone(box));
  EXPECT_EQ(fixture.ExitCode(), static_cast<DWORD>(IDCANCEL));
}

TEST(Automation, LaunchOfAMissingExeFails) {
  EXPECT_THROW(uia::Process::Launch("no_such_program.exe"), uia::Error);
}

// Checks the captured image against the window rectangle first, then the PNG file against the
// image.
TEST(Automation, CapturesTheBoxAsShown) {
  uia::Process fixture = uia::Process::Launch("uia_fixture.exe");
  const HWND box = fixture.WaitForWindow();
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(box, &rect));
  const uia::Image image = uia::CaptureWindow(box);
  EXPECT_EQ(image.width, static_cast<std::uint32_t>(rect.right - rect.left));
  EXPECT_EQ(image.height, static_cast<std::uint32_t>(rect.bottom - rect.top));
  // A box with a caption, text and buttons is not one flat colour.
  const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
  EXPECT_GT(*high - *low, 64);

  char folder[MAX_PATH] = {};
  // GetTempPathA returns a path that ends in a backslash, so the file name is appended directly.
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  const std::string path = std::string(folder) + "uia_capture_test.png";
  uia::SaveWindowPng(box, path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
  // The stream must be closed first, since Windows refuses to delete a file that is open without
  // delete sharing.
  file.close();
  DeleteFileA(path.c_str());
  // SaveWindowPng makes a capture of its own, so the sizes are compared and not the pixels.
  const uia::DecodedPng saved = uia::DecodePng(png);
  EXPECT_EQ(saved.width, image.width);
  EXPECT_EQ(saved.height, image.height);
}

}  // namespace
