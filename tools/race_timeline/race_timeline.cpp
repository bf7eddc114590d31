// race_timeline unprotected|protected FILE: records racetest's own workers on the shared
// globals in a short race and writes the excerpt that the race timeline draws
// (script/race-timeline). A recording untrue to the workers' cycles is refused, never written.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "recording.h"

namespace {

constexpr std::size_t kCapacity = std::size_t{1} << 21;  // steps; a race needs far fewer
constexpr DWORD kProtectedRunMs = 20;
constexpr int kAttempts = 20;
// A picture of more steps than this is too long to read: such a race is recorded again. (A
// worker the system stopped in the middle of its cycle while the other ran on makes one.)
constexpr std::size_t kMostStepsDrawn = 60;

int Usage() {
  std::fputs("usage: race_timeline unprotected|protected FILE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const bool protect = std::strcmp(argv[1], "protected") == 0;
  if (!protect && std::strcmp(argv[1], "unprotected") != 0) return Usage();
  try {
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      const race_timeline::Race race =
          race_timeline::RecordRace(protect, kProtectedRunMs, kCapacity);
      for (const std::string& fault : race_timeline::Check(race)) {
        std::fprintf(stderr, "race_timeline: the recording is untrue: %s\n", fault.c_str());
        return 1;
      }
      const race_timeline::Excerpt excerpt = race_timeline::Pick(race);
      if (excerpt.end == excerpt.begin) {
        std::fprintf(stderr, "race_timeline: %zu steps, none to draw (%s); recording again\n",
                     race.steps.size(),
                     protect ? "the lock never passed while asked for" : "no wrong sum");
        continue;
      }
      if (excerpt.end - excerpt.begin > kMostStepsDrawn) {
        std::fprintf(stderr, "race_timeline: %zu steps to draw, too many; recording again\n",
                     excerpt.end - excerpt.begin);
        continue;
      }
      FILE* file = std::fopen(argv[2], "wb");
      if (file == nullptr) {
        std::fprintf(stderr, "race_timeline: cannot write %s\n", argv[2]);
        return 1;
      }
      const std::string text = race_timeline::Format(race, excerpt);
      const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
      if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "race_timeline: cannot write %s\n", argv[2]);
        return 1;
      }
      std::printf("%s: %zu steps recorded, %zu drawn\n", argv[1], race.steps.size(),
                  excerpt.end - excerpt.begin);
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "race_timeline: %s\n", error.what());
    return 1;
  }
  std::fputs("race_timeline: no recording had a step to draw\n", stderr);
  return 1;
}
