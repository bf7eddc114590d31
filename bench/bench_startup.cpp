// Start-up: from CreateProcess to the first visible box or window of racetest (its question)
// and dirwatch (its window), against a program that only shows a MessageBoxA. The three
// are started in turn, in a rotating order, so drift on the machine hits them alike.
#include <windows.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/report.h"
#include "windriver/windriver.h"

namespace {

double StartToShownMs(const char* exe) {
  const double started = bench::NowMicros();
  const windriver::Process child = windriver::Process::Launch(exe);
  child.WaitForWindow({}, windriver::kDefaultTimeout, bench::kTimedPoll);
  return (bench::NowMicros() - started) / 1000.0;
}

}  // namespace

// A wait that times out or a program that will not start ends the benchmark.
int main(int argc, char** argv) try {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  // dirwatch only opens its window when the directory it watches exists.
  CreateDirectoryA("c:\\mydownloads", nullptr);

  const std::array<const char*, 4> programs = {"ref_box.exe", "racetest.exe", "dirwatch.exe",
                                               "ref_box_manifest.exe"};
  std::array<std::vector<double>, 4> samples;
  StartToShownMs("ref_box.exe");  // warm the file cache and the wineserver
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(round)) % programs.size();
      samples[which].push_back(StartToShownMs(programs[which]));
    }
  }

  const bench::Summary reference = bench::Summarize(samples[0]);
  const bench::Summary manifest = bench::Summarize(samples[3]);
  // The share of a gap that the manifest alone explains, measured in the same rounds.
  const auto why = [&](const bench::Summary& subject, const std::string& rest) {
    return "of its " + bench::FormatNumber(subject.median - reference.median) +
           " ms more, the programs' application manifest alone accounts for " +
           bench::FormatNumber(manifest.median - reference.median) +
           " ms (last row: the visual-style common controls are loaded); the rest is " + rest;
  };
  const bench::Summary racetest = bench::Summarize(samples[1]);
  const bench::Summary dirwatch = bench::Summarize(samples[2]);
  bench::PrintSection(
      "Start-up: process start to first visible box or window",
      {
          {"racetest: question box", "ms", false, racetest, "MessageBoxA program", reference,
           why(racetest, "rt's start (module routines, compatibility check) and its box")},
          {"dirwatch: File Change Window", "ms", false, dirwatch, "MessageBoxA program", reference,
           why(dirwatch, "rt's start and binding, creating and centring its dialog window")},
          {"racetest: question box", "ms", false, racetest,
           "MessageBoxA program with the programs' manifest", manifest,
           "rt's start (module routines, compatibility check) and its first box, made the "
           "plain way"},
          {"dirwatch: File Change Window", "ms", false, dirwatch,
           "MessageBoxA program with the programs' manifest", manifest,
           "rt's start and binding, creating and centring its dialog window"},
          {"MessageBoxA program with the programs' manifest", "ms", false, manifest,
           "MessageBoxA program", reference,
           "the manifest is read at start and its activation context, with the "
           "visual-style common controls, is set up"},
      });
  return 0;
} catch (const windriver::Error& error) {
  bench::Fail(error.what());
}
