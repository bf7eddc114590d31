#pragma once
// The tour of each program; tour_main.cpp lists them by program name.
#include "tour.h"

// Each returns true when the program went its main path and ended as it should.
bool RacetestTour(Tour& tour);
bool DirwatchTour(Tour& tour);  // dirwatch_tour.cpp
