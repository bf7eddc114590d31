// dirwatch: meet its window, make a file in c:\mydownloads grow, close "FileChanged", then
// press Close. The script that runs the tour has made c:\mydownloads.
#include <windows.h>

#include <string>
#include <vector>

#include "tours.h"

namespace {

// Appends a line to the tour's own file in the watched directory: a change of its size.
void GrowTourFile() {
  HANDLE file = CreateFileA("c:\\mydownloads\\tour.txt", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) uia::FailCall("CreateFileA c:\\mydownloads\\tour.txt");
  const char line[] = "tour\r\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(file, line, sizeof line - 1, &written, nullptr);
  CloseHandle(file);
  if (!ok) uia::FailCall("WriteFile c:\\mydownloads\\tour.txt");
}

}  // namespace

bool DirwatchTour(Tour& tour) {
  uia::Process process = tour.Launch();

  const uia::WindowView window = tour.Meet(process, "window", {.caption = "File Change Window"});
  tour.Expect(window.ButtonLabels() == std::vector<std::string>{"Close"},
              "the window to have one button, Close");

  GrowTourFile();
  const uia::WindowView changed = tour.Meet(process, "filechanged");
  tour.Expect(changed.Text() == "FileChanged", "\"FileChanged\"");
  tour.Press(changed, "OK");

  tour.Press(window, "Close");
  return tour.Finish(process, 0);
}
