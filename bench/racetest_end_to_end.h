#pragma once
// racetest driven as a user drives it: answer No, time until "Both threads ended" shows.
#include <vector>

namespace bench::racetest {

struct EndToEnd {
  std::vector<double> no_to_ended_ms;  // from pressing No to "Both threads ended" visible
  int thread10_first = 0;              // result boxes seen, by worker named
  int thread20_first = 0;
};

// Runs racetest.exe `runs` times; reference_ms gets, between runs, the time to create and
// join two threads that do nothing.
EndToEnd DriveRacetest(int runs, std::vector<double>& reference_ms);

}  // namespace bench::racetest
