// The installer, interactively: welcome, licence, folder, components, then the finish page;
// and the 64-bit installer on 32-bit Windows, which says why it cannot go on and ends.
#include <windows.h>

#include <chrono>
#include <string>

#include "tours.h"

namespace {

// The wizard keeps one window and swaps its pages inside: a page is there once its own
// button is, enabled (the progress page keeps the buttons disabled until it is done).
uia::WindowView WaitForPage(HWND wizard, const std::string& button) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    uia::WindowView view = uia::ReadWindow(wizard);
    for (const uia::ButtonView& b : view.buttons) {
      if (b.label == button && IsWindowVisible(b.hwnd) && IsWindowEnabled(b.hwnd)) {
        // One round trip through its queue, so the page is painted before it is shot.
        uia::Answers(wizard);
        return view;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw uia::Error("no page with an enabled [" + button + "] in " + view.Describe());
    }
    Sleep(50);
  }
}

// Shows the page that offers button, optionally saves it, and presses the button.
void NextPage(Tour& tour, HWND wizard, const std::string& button, const std::string& shot = {}) {
  const uia::WindowView page = WaitForPage(wizard, button);
  if (!shot.empty()) tour.Shoot(wizard, shot);
  tour.Press(page, button, false);
}

}  // namespace

bool InstallerTour(Tour& tour) {
  uia::Process process = tour.Launch();
  const HWND wizard = process.WaitForWindow({.class_name = "#32770"});
  NextPage(tour, wizard, "Next >", "welcome");
  NextPage(tour, wizard, "I Agree");
  NextPage(tour, wizard, "Next >");
  NextPage(tour, wizard, "Install", "components");
  NextPage(tour, wizard, "Finish", "finish");
  return tour.Finish(process, 0);
}

bool InstallerRefusedTour(Tour& tour) {
  uia::Process process = tour.Launch();
  const uia::WindowView box = tour.Meet(process, "refused");
  tour.Expect(box.Text().find("64-bit installer") != std::string::npos &&
                  box.Text().find("this Windows is 32-bit") != std::string::npos,
              "the box to say that the 64-bit installer needs 64-bit Windows");
  tour.Press(box, "OK");
  // The installer's exit code for "not for this Windows".
  return tour.Finish(process, 2);
}
