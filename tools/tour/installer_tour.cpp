// The installer, interactively: welcome, licence, users, folder, components, then the finish
// page; the installer while a program of ours runs, which asks to close it; a folder holding
// files of our names that are not the install's, which the folder page refuses; the 64-bit
// installer on 32-bit Windows, which says why it cannot go on and ends; the uninstall as the
// entry in Apps and Features starts it, one cancelled at its question while another program
// runs, one started while a file it would remove is held, and one ended from outside there; and a
// copy of the uninstaller in a folder of no install, which says so and removes nothing.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tours.h"
#include "win32/unique_handle.h"

namespace {

// The header titles of the pages that share [Next >].
const std::string kUsersHeader = "Choose Users";
const std::string kFolderHeader = "Choose Install Location";

// The wizard keeps one window and swaps its pages inside: a page is there once its own
// button is, enabled (the progress page keeps the buttons disabled until it is done), and,
// where pages share a button, its header title.
windriver::WindowView WaitForPage(HWND wizard, const std::string& button,
                                  const std::string& header) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    windriver::WindowView view = windriver::ReadWindow(wizard);
    const bool has_header = header.empty() || std::find(view.texts.begin(), view.texts.end(),
                                                        header) != view.texts.end();
    for (const windriver::ButtonView& b : view.buttons) {
      if (has_header && b.label == button && IsWindowVisible(b.hwnd) && IsWindowEnabled(b.hwnd)) {
        // One round trip through its queue, so the page is painted before it is shot.
        windriver::Answers(wizard);
        return view;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::string what = "no page ";
      what += header;
      what += " with an enabled [" + button + "] in ";
      what += view.Describe();
      throw windriver::Error(what);
    }
    Sleep(50);
  }
}

// The folder and components pages' space lines ("Space required: ...", "Space available:
// ...") change with every build and every machine: hidden before a page is saved, so that a
// picture changes only when its page does.
BOOL CALLBACK HideSpaceLine(HWND hwnd, LPARAM) {
  if (windriver::ClassNameOf(hwnd) == "Static") {
    const std::string text = windriver::TextOf(hwnd);
    if (text.starts_with("Space required:") || text.starts_with("Space available:")) {
      ShowWindow(hwnd, SW_HIDE);
    }
  }
  return TRUE;
}

// The wizard, told apart from the small dialog NSIS shows first while it checks its own data
// when that takes over a second (on a busy machine): only the wizard has buttons.
HWND WaitForWizard(const windriver::Process& process) {
  windriver::WindowMatch match{.class_name = "#32770"};
  for (;;) {
    const HWND hwnd = process.WaitForWindow(match, windriver::Timeout{60000});
    if (!windriver::ReadWindow(hwnd).buttons.empty()) return hwnd;
    match.except.push_back(hwnd);
  }
}

// Shows the page that offers button, optionally saves it, and presses the button.
void NextPage(Tour& tour, HWND wizard, const std::string& button, const std::string& shot = {},
              const std::string& header = {}) {
  const windriver::WindowView page = WaitForPage(wizard, button, header);
  if (!shot.empty()) {
    EnumChildWindows(wizard, HideSpaceLine, 0);
    tour.Shoot(wizard, shot);
  }
  tour.Press(page, button, false);
}

struct RadioSearch {
  const std::string& label;
  HWND found = nullptr;
};

BOOL CALLBACK FindRadio(HWND hwnd, LPARAM lparam) {
  auto& search = *reinterpret_cast<RadioSearch*>(lparam);
  if (windriver::ClassNameOf(hwnd) == "Button" &&
      windriver::WithoutMnemonics(windriver::TextOf(hwnd)) == search.label) {
    search.found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The radio button labelled label anywhere in the wizard (a page's controls are in a child
// dialog of their own), clicked as a user would.
void ChooseRadio(HWND wizard, const std::string& label) {
  RadioSearch search{label};
  EnumChildWindows(wizard, FindRadio, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr)
    throw windriver::Error("no radio button [" + label + "] in the wizard");
  SendMessageA(search.found, BM_CLICK, 0, 0);
  if (SendMessageA(search.found, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    throw windriver::Error("the radio button [" + label + "] stayed unchecked");
  }
  std::printf("  chose (%s)\n", label.c_str());
}

// The pages up to the components page, where [Install] starts the install. For whom: the
// default, all users, or the current user only.
void PagesUpToInstall(Tour& tour, HWND wizard, bool shots, bool only_for_me = false) {
  NextPage(tour, wizard, "Next >", shots ? "welcome" : "");
  NextPage(tour, wizard, "I Agree", shots ? "licence" : "");
  if (only_for_me) {
    WaitForPage(wizard, "Next >", kUsersHeader);
    ChooseRadio(wizard, "Only for me");
    tour.Shoot(wizard, "users");
  }
  NextPage(tour, wizard, "Next >", shots ? "users" : "", kUsersHeader);
  NextPage(tour, wizard, "Next >", shots ? "folder" : "", kFolderHeader);
}

// What a box says holds the phrase; a box's text reads its line breaks as spaces, so a phrase
// may run across them.
bool Says(const windriver::WindowView& box, const std::string& phrase) {
  std::string text = box.Text();
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text.find(phrase) != std::string::npos;
}

// The uninstaller's question, as the entry in Apps and Features starts it: a box of its own.
windriver::WindowView MeetUninstallQuestion(Tour& tour, const windriver::Process& uninstaller) {
  windriver::WindowView question = tour.Meet(uninstaller, "confirm", {.class_name = "#32770"});
  tour.Expect(Says(question, "will be uninstalled from the following folder"),
              "the question to say which folder it uninstalls");
  tour.Expect(question.ButtonLabels() == std::vector<std::string>{"OK", "Cancel"},
              "the buttons OK and Cancel");
  return question;
}

// A program that stops at once with a box saying why: the box (shot as shot) reads each of
// phrases, OK ends it, and the program exits with code.
bool StopBoxTour(Tour& tour, const std::string& shot,
                 std::initializer_list<std::string_view> phrases, const std::string& what,
                 DWORD code) {
  windriver::Process process = tour.Launch();
  const windriver::WindowView box = tour.Meet(process, shot);
  bool says_all = true;
  for (std::string_view phrase : phrases) {
    says_all = says_all && box.Text().find(phrase) != std::string::npos;
  }
  tour.Expect(says_all, what);
  tour.Press(box, "OK");
  return tour.Finish(process, code);
}

// The details from first on, as one command line.
std::string WordsFrom(const std::vector<std::string>& details, std::size_t first) {
  std::string words;
  for (std::size_t i = first; i < details.size(); ++i)
    words += (words.empty() ? "" : " ") + details[i];
  return words;
}

}  // namespace

bool InstallerTour(Tour& tour) {
  windriver::Process process = tour.Launch();
  const HWND wizard = WaitForWizard(process);
  PagesUpToInstall(tour, wizard, true);
  NextPage(tour, wizard, "Install", "components");
  NextPage(tour, wizard, "Finish", "finish");
  return tour.Finish(process, 0);
}

bool InstallerForMeTour(Tour& tour) {
  windriver::Process process = tour.Launch();
  const HWND wizard = WaitForWizard(process);
  PagesUpToInstall(tour, wizard, false, true);
  NextPage(tour, wizard, "Install");
  NextPage(tour, wizard, "Finish");
  return tour.Finish(process, 0);
}

bool InstallerElevatedTour(Tour& tour) {
  // As the installer starts itself again with elevation: the welcome and licence pages, and the
  // users page, were the first run's.
  windriver::Process process = tour.Launch("/Elevated /AllUsers");
  const HWND wizard = WaitForWizard(process);
  const windriver::WindowView first = WaitForPage(wizard, "Next >", "");
  tour.Expect(std::find(first.texts.begin(), first.texts.end(), kFolderHeader) != first.texts.end(),
              "the folder page first");
  NextPage(tour, wizard, "Next >", "", kFolderHeader);
  NextPage(tour, wizard, "Install");
  NextPage(tour, wizard, "Finish");
  return tour.Finish(process, 0);
}

bool InstallerBusyTour(Tour& tour) {
  windriver::Process process = tour.Launch();
  const HWND wizard = WaitForWizard(process);
  // An upgrade: the users and folder pages are those of the installed copy, and skipped.
  NextPage(tour, wizard, "Next >");
  NextPage(tour, wizard, "I Agree");
  NextPage(tour, wizard, "Install");
  const windriver::WindowView box =
      tour.Meet(process, "busy", {.class_name = "#32770", .except = {wizard}});
  tour.Expect(box.Text().find("while it is running") != std::string::npos &&
                  box.Text().find("dirwatch.exe") != std::string::npos,
              "the box to name dirwatch.exe, which is running");
  tour.Expect(box.ButtonLabels() == std::vector<std::string>{"Retry", "Cancel"},
              "the buttons Retry and Cancel");
  // Retry while it still runs asks again; Cancel leaves everything as it is.
  tour.Press(box, "Retry");
  const windriver::WindowView again =
      tour.Meet(process, "busy-again", {.class_name = "#32770", .except = {wizard}});
  tour.Press(again, "Cancel");
  // The installer's exit code for "a program of ours is running".
  return tour.Finish(process, 3);
}

bool InstallerRefusedTour(Tour& tour) {
  // The installer's exit code for "not for this Windows".
  return StopBoxTour(tour, "refused", {"64-bit installer", "this Windows is 32-bit"},
                     "the box to say that the 64-bit installer needs 64-bit Windows", 2);
}

bool InstallerForeignTour(Tour& tour) {
  if (tour.details().empty()) throw windriver::Error("installer-foreign: no folder given");
  windriver::Process process = tour.Launch("/D=" + tour.details()[0]);
  const HWND wizard = WaitForWizard(process);
  NextPage(tour, wizard, "Next >");
  NextPage(tour, wizard, "I Agree");
  NextPage(tour, wizard, "Next >", "", kUsersHeader);
  NextPage(tour, wizard, "Next >", "", kFolderHeader);
  const windriver::WindowView box =
      tour.Meet(process, "foreign", {.class_name = "#32770", .except = {wizard}});
  tour.Expect(Says(box, "replaces no file it did not install"),
              "the box to say that the installer replaces no file of the user's");
  for (auto name = tour.details().begin() + 1; name != tour.details().end(); ++name) {
    tour.Expect(Says(box, *name), "the box to name " + *name);
  }
  tour.Press(box, "OK");
  // Still on the folder page, to choose another; Cancel, and Yes to quitting.
  const windriver::WindowView page = WaitForPage(wizard, "Next >", kFolderHeader);
  tour.Press(page, "Cancel", false);
  const windriver::WindowView quit =
      tour.Meet(process, "quit", {.class_name = "#32770", .except = {wizard}});
  tour.Press(quit, "Yes");
  // The installer's exit code for "cancelled".
  return tour.Finish(process, 1);
}

bool UninstallerTour(Tour& tour) {
  windriver::Process uninstaller = tour.Launch();
  tour.Press(MeetUninstallQuestion(tour, uninstaller), "OK");
  const windriver::WindowView done = tour.Meet(uninstaller, "done", {.class_name = "#32770"});
  tour.Expect(Says(done, "has been uninstalled from your computer"), "the box to say it is done");
  for (const std::string& phrase : tour.details()) {
    tour.Expect(Says(done, phrase), "the box to say \"" + phrase + "\"");
  }
  tour.Press(done, "OK");
  // The exit code of a finished uninstall, whatever stays.
  return tour.Finish(uninstaller, 0);
}

bool UninstallerAskingTour(Tour& tour) {
  const std::vector<std::string>& details = tour.details();
  if (details.size() < 2) throw windriver::Error("uninstaller-asking: no exit code and program");
  const auto expected = static_cast<DWORD>(std::stoul(details[0]));
  const std::string arguments = WordsFrom(details, 2);
  windriver::Process uninstaller = tour.Launch();
  const windriver::WindowView question = MeetUninstallQuestion(tour, uninstaller);
  // While it asks, the other program runs to its end.
  std::printf("%s: while it asks: %s %s\n", tour.name().c_str(), details[1].c_str(),
              arguments.c_str());
  const windriver::Process other = windriver::Process::Launch(details[1], arguments);
  const DWORD code = other.ExitCode(windriver::Timeout{180000});
  std::printf("  exit code %lu\n", static_cast<unsigned long>(code));
  tour.Expect(code == expected, "exit code " + details[0] + " from " + details[1]);
  tour.Press(question, "Cancel");
  // The uninstaller's exit code for "cancelled": nothing changed.
  return tour.Finish(uninstaller, 1);
}

bool UninstallerWhileHeldTour(Tour& tour) {
  const std::vector<std::string>& details = tour.details();
  if (details.size() < 3) {
    throw windriver::Error("uninstaller-while-held: no file, milliseconds and exit code");
  }
  const auto hold_ms = static_cast<DWORD>(std::stoul(details[1]));
  const auto expected = static_cast<DWORD>(std::stoul(details[2]));
  const std::string arguments = WordsFrom(details, 3);
  // Held as a running exe holds its file: it can be read, not written.
  win32::UniqueFile held(CreateFileA(details[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  if (!held) windriver::FailCall("CreateFileA " + details[0]);
  windriver::Process uninstaller = tour.Launch(arguments);
  std::printf("%s: %s held for %lu ms\n", tour.name().c_str(), details[0].c_str(),
              static_cast<unsigned long>(hold_ms));
  // Let go at that time, or once the uninstaller has ended without it.
  uninstaller.WaitForExit(windriver::Timeout{hold_ms});
  held.reset();
  return tour.Finish(uninstaller, expected);
}

bool UninstallerEndedTour(Tour& tour) {
  windriver::Process uninstaller = tour.Launch();
  MeetUninstallQuestion(tour, uninstaller);
  // As Task Manager's End task does.
  uninstaller.Terminate(1);
  std::printf("%s: ended from outside at its question\n", tour.name().c_str());
  return true;
}

bool UninstallerElsewhereTour(Tour& tour) {
  // The uninstaller's exit code for "not the installed copy's".
  return StopBoxTour(tour, "elsewhere",
                     {"does not belong to an installed copy", "Nothing was removed."},
                     "the box to say that this uninstaller belongs to no installed copy", 5);
}
