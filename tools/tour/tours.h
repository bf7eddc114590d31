#pragma once
// The tour of each program; tour_main.cpp lists them by program name.
#include "tour.h"

// Each returns true when the program went its main path and ended as it should.
bool RacetestTour(Tour& tour);
bool DirwatchTour(Tour& tour);  // dirwatch_tour.cpp, like the two below
// dirwatch without c:\mydownloads, and with a file in its place, which cannot be watched. Both
// set the real c:\mydownloads aside while they run and put it back afterwards.
bool DirwatchMissingTour(Tour& tour);
bool DirwatchInitFailTour(Tour& tour);
// The installer given on the command line: its pages (all users, or only for me, or as it runs
// when it has started itself again with elevation: from the folder page on), its box
// while the installed dirwatch runs, its refusal of a folder holding files of our names that are
// not the install's (details: the folder, then the names), and the 64-bit one's refusal on
// 32-bit Windows; the uninstall through the Uninstall.exe given (details: phrases its last box
// must hold), the same cancelled at its question once a program has run meanwhile (details: its
// expected exit code, the program, its arguments), the same started while a file is held
// (details: the file, for how many milliseconds, the expected exit code, the uninstaller's
// arguments), or ended from outside there, and the box of
// one copied to a folder of no install (installer_tour.cpp).
bool InstallerTour(Tour& tour);
bool InstallerForMeTour(Tour& tour);
bool InstallerElevatedTour(Tour& tour);
bool InstallerBusyTour(Tour& tour);
bool InstallerForeignTour(Tour& tour);
bool InstallerRefusedTour(Tour& tour);
bool UninstallerTour(Tour& tour);
bool UninstallerAskingTour(Tour& tour);
bool UninstallerWhileHeldTour(Tour& tour);
bool UninstallerEndedTour(Tour& tour);
bool UninstallerElsewhereTour(Tour& tour);
