// racetest's own workers, recorded: the log is a true record of their cycles (each read gives
// the last value written, each worker's accesses come in its cycle's order, the lock is held
// by one at a time), and the check that says so finds each kind of untruth.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording.h"

namespace {

using race_timeline::Access;
using race_timeline::Global;
using race_timeline::Race;
using race_timeline::Step;

constexpr std::size_t kCapacity = std::size_t{1} << 21;

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += fault + "\n";
  return text;
}

// The index of the first step of thread with this global and access.
std::size_t First(const Race& race, DWORD thread, Global global, Access access) {
  const auto found = std::find_if(race.steps.begin(), race.steps.end(), [&](const Step& step) {
    return step.thread == thread && step.global == global && step.access == access;
  });
  return static_cast<std::size_t>(found - race.steps.begin());
}

// The step at which one worker left the lock and the other was the next to enter it; the
// number of steps when the lock never changed hands.
std::size_t Handover(const Race& race) {
  std::size_t leave = race.steps.size();
  for (std::size_t i = 0; i < race.steps.size(); ++i) {
    const Step& step = race.steps[i];
    if (step.global != Global::CritSection) continue;
    if (step.access == Access::Leave) {
      leave = i;
    } else if (step.access == Access::Enter && leave < i &&
               race.steps[leave].thread != step.thread) {
      return leave;
    }
  }
  return race.steps.size();
}

// A recording that shows what its test is about, made again while one does not: on a busy
// machine one worker may run alone for the whole of a recording (a protected one is made
// longer each time). The last one still goes to the checks: what they find in it says why.
template <typename Shows>
Race RecordingThatShows(bool protect, Shows shows, const char* missing) {
  DWORD run_ms = 20;
  Race race;
  for (int attempt = 0; attempt < 5; ++attempt, run_ms *= 2) {
    race = race_timeline::RecordRace(protect, protect ? run_ms : 0, kCapacity);
    if (shows(race)) return race;
  }
  ADD_FAILURE() << "in five " << (protect ? "protected" : "unprotected") << " recordings "
                << missing;
  return race;
}

// A protected recording in which the lock changed hands.
Race ProtectedWithAHandover() {
  return RecordingThatShows(
      true, [](const Race& race) { return Handover(race) < race.steps.size(); },
      "the lock never changed hands");
}

// An unprotected recording in which the workers met before the log was full.
Race UnprotectedToTheEnd() {
  return RecordingThatShows(
      false, [](const Race& race) { return !race.overflowed; },
      "the log filled up before the race ended");
}

TEST(RecordedRace, UnprotectedEndsWithAWrongSumTrueToTheCycles) {
  const Race race = UnprotectedToTheEnd();
  EXPECT_EQ(Joined(race_timeline::Check(race)), "");
  const race_timeline::Excerpt excerpt = race_timeline::Pick(race);
  EXPECT_LT(excerpt.begin, excerpt.end);
  EXPECT_EQ(excerpt.end, race.steps.size());
}

TEST(RecordedRace, ProtectedNeverReadsAWrongSumAndPassesTheLock) {
  const Race race = ProtectedWithAHandover();
  EXPECT_EQ(Joined(race_timeline::Check(race)), "");
  // Both workers ran cycles; the last write of DoneFlag is the stop, not a worker's.
  EXPECT_LT(First(race, race.thread10, Global::CritSection, Access::Enter), race.steps.size());
  EXPECT_LT(First(race, race.thread20, Global::CritSection, Access::Enter), race.steps.size());
}

// One untruth each, planted in a real recording: the check names it.
TEST(RecordedRace, CheckFindsEachUntruth) {
  const Race unprotected = race_timeline::RecordRace(false, 0, kCapacity);
  const Race protected_race = ProtectedWithAHandover();
  struct Case {
    const char* name;
    const Race& from;
    void (*plant)(Race&);
    const char* fault;
  };
  const Case cases[] = {
      {"a read of a value never written", unprotected,
       [](Race& race) {
         race.steps[First(race, race.thread10, Global::ValueA, Access::Read)].value += 1;
       },
       "disagrees with the last write"},
      {"ValueSum read back once only (merged with its write)", unprotected,
       [](Race& race) {
         const auto at = First(race, race.thread20, Global::ValueSum, Access::Read);
         race.steps.erase(race.steps.begin() + static_cast<std::ptrdiff_t>(at));
       },
       "Thread20: step"},
      {"a worker that writes another's value", unprotected,
       [](Race& race) {
         race.steps[First(race, race.thread10, Global::ValueB, Access::Write)].value = 30;
       },
       "where its cycle has 20"},
      {"the lock taken while held", protected_race,
       [](Race& race) {
         // The leave before the other worker's enter: that enter then comes while it is held.
         const auto at = Handover(race);
         race.steps.erase(race.steps.begin() + static_cast<std::ptrdiff_t>(at));
       },
       "while another holds it"},
      {"a protected run that read a wrong sum", protected_race,
       [](Race& race) { race.protect = false; }, "ProtectFlag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race race = c.from;
    c.plant(race);
    const std::string faults = Joined(race_timeline::Check(race));
    EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
  }
}

}  // namespace
