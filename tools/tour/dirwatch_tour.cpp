// dirwatch: meet its window, make a file in c:\mydownloads grow, close "FileChanged", then
// press Close. The script that runs the tour has made c:\mydownloads. Two short tours show
// the boxes of a missing and of an unwatchable c:\mydownloads.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tours.h"

namespace {

constexpr const char* kWatched = "c:\\mydownloads";
constexpr const char* kAside = "c:\\mydownloads.tour-aside";

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Moves the user's c:\mydownloads out of the way for one tour and puts it back afterwards,
// removing the file a tour may have put in its place.
class WatchedSetAside {
 public:
  WatchedSetAside() {
    if (Exists(kAside)) {
      throw windriver::Error(std::string(kAside) +
                             " is left from an earlier tour: move it back to " + kWatched);
    }
    moved_ = Exists(kWatched);
    if (moved_ && !MoveFileA(kWatched, kAside)) windriver::FailCall("MoveFileA c:\\mydownloads");
  }
  ~WatchedSetAside() {
    const DWORD attributes = GetFileAttributesA(kWatched);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileA(kWatched);
    }
    if (moved_ && !MoveFileA(kAside, kWatched)) {
      std::fprintf(stderr, "tour: could not move %s back to %s\n", kAside, kWatched);
    }
  }
  WatchedSetAside(const WatchedSetAside&) = delete;
  WatchedSetAside& operator=(const WatchedSetAside&) = delete;

 private:
  bool moved_ = false;
};

}  // namespace

bool DirwatchMissingTour(Tour& tour) {
  const WatchedSetAside aside;
  windriver::Process process = tour.Launch();
  const windriver::WindowView box = tour.Meet(process, "missing");
  tour.Expect(box.Text() == "Directory c:\\mydownloads doesnt exist",
              R"("Directory c:\mydownloads doesnt exist")");
  tour.Press(box, "OK");
  return tour.Finish(process, 0);
}

bool DirwatchInitFailTour(Tour& tour) {
  const WatchedSetAside aside;
  // A file passes the existence test, but only a directory can be watched.
  {
    const win32::UniqueFile file(CreateFileA(kWatched, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) windriver::FailCall("CreateFileA c:\\mydownloads");
  }

  windriver::Process process = tour.Launch();
  const windriver::WindowView window =
      tour.Meet(process, "window", {.caption = "File Change Window"});
  const windriver::WindowView box = tour.Meet(process, "initfailed");
  tour.Expect(box.Text() == "init failed", "\"init failed\"");
  tour.Press(box, "OK");
  tour.Expect(windriver::WaitForWindowGone(window.hwnd), "the window to close by itself");
  return tour.Finish(process, 0);
}

bool DirwatchTour(Tour& tour) {
  windriver::Process process = tour.Launch();

  const windriver::WindowView window =
      tour.Meet(process, "window", {.caption = "File Change Window"});
  tour.Expect(window.ButtonLabels() == std::vector<std::string>{"Close"},
              "the window to have one button, Close");

  windriver::AppendTo("c:\\mydownloads\\tour.txt");  // a change of its size
  const windriver::WindowView changed = tour.Meet(process, "filechanged");
  tour.Expect(changed.Text() == "FileChanged", "\"FileChanged\"");
  tour.Press(changed, "OK");

  tour.Press(window, "Close");
  return tour.Finish(process, 0);
}
