// tour <tour> <screens-folder> [<exe> [<detail>...]]: drives a program through its main path,
// printing every box it meets and saving a screenshot of each. Exit code 0 when the tour went as
// expected. <exe> is the program's full path when it is not beside the tour (an installed copy);
// the installer tours need it. Some tours take details: the uninstaller's, phrases its last box
// must hold; installer-foreign, the folder to give and the files its refusal must name;
// uninstaller-asking, the exit code of the program to run while it asks, that program and its
// arguments; uninstaller-while-held, the file to hold while the uninstaller starts, for how many
// milliseconds, the uninstaller's expected exit code and its arguments.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tours.h"

namespace {

struct ProgramTour {
  const char* name;
  const char* program;
  bool (*run)(Tour& tour);
  bool needs_exe = false;
};

constexpr ProgramTour kTours[] = {
    {"racetest", "racetest", RacetestTour},
    {"dirwatch", "dirwatch", DirwatchTour},
    {"dirwatch-missing", "dirwatch", DirwatchMissingTour},
    {"dirwatch-initfail", "dirwatch", DirwatchInitFailTour},
    {"installer", "setup", InstallerTour, true},
    {"installer-for-me", "setup", InstallerForMeTour, true},
    {"installer-elevated", "setup", InstallerElevatedTour, true},
    {"installer-busy", "setup", InstallerBusyTour, true},
    {"installer-refused", "setup", InstallerRefusedTour, true},
    {"installer-foreign", "setup", InstallerForeignTour, true},
    {"uninstaller", "Uninstall", UninstallerTour, true},
    {"uninstaller-asking", "Uninstall", UninstallerAskingTour, true},
    {"uninstaller-while-held", "Uninstall", UninstallerWhileHeldTour, true},
    {"uninstaller-ended", "Uninstall", UninstallerEndedTour, true},
    {"uninstaller-elsewhere", "Uninstall", UninstallerElsewhereTour, true},
};

constexpr int kUsage = 2;
constexpr int kFailed = 1;

int Usage() {
  std::fprintf(stderr, "usage: tour <tour> <screens-folder> [<exe> [<detail>...]]\ntours:");
  for (const ProgramTour& tour : kTours) std::fprintf(stderr, " %s", tour.name);
  std::fprintf(stderr, "\n");
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const ProgramTour* chosen = nullptr;
  for (const ProgramTour& tour : kTours) {
    if (std::strcmp(tour.name, argv[1]) == 0) chosen = &tour;
  }
  if (chosen == nullptr || (chosen->needs_exe && argc < 4) || (!chosen->needs_exe && argc > 4)) {
    return Usage();
  }
  const std::string exe = argc >= 4 ? argv[3] : "";
  const std::vector<std::string> details(argv + std::min(argc, 4), argv + argc);

  const std::string screens = argv[2];
  if (!CreateDirectoryA(screens.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    std::fprintf(stderr, "tour: cannot create the screens folder %s\n", screens.c_str());
    return kFailed;
  }

  Tour tour(chosen->name, chosen->program, screens, exe, details);
  try {
    if (chosen->run(tour)) {
      std::printf("%s: tour passed\n", chosen->name);
      return 0;
    }
    std::printf("%s: tour failed: unexpected exit code\n", chosen->name);
  } catch (const std::exception& error) {
    std::printf("%s: tour failed: %s\n", chosen->name, error.what());
  }
  return kFailed;
}
