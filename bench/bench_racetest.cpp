// racetest: from answering No to "Both threads ended" (the real exe, driven as a user does),
// against creating and joining two threads that do nothing; and cycles per second of the
// real workers (counted through their cycle counters), alone and contended, unprotected and
// protected, against one worker alone without the lock.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/report.h"
#include "globals.h"
#include "racetest_end_to_end.h"
#include "win32/unique_handle.h"
#include "windriver/error.h"
#include "workers.h"

namespace {

constexpr DWORD kTimedRunMs = 200;

// A cache line each, so that the two workers' counts do not contend with each other.
alignas(64) racetest::CycleCounter thread10_count{0};
alignas(64) racetest::CycleCounter thread20_count{0};

std::uint64_t CyclesSoFar() { return thread10_count.load() + thread20_count.load(); }

void ResetGlobals(rt::BYTE protect) {
  racetest::ValueA = 0;
  racetest::ValueB = 0;
  racetest::ValueSum = 0;
  racetest::DoneFlag = 0;
  thread10_count = 0;
  thread20_count = 0;
  racetest::ProtectFlag = protect;  // before any worker exists, as RunRaceTest sets it
}

// Starts the workers as RunRaceTest does; with run_ms 0 they run until one finds a wrong sum,
// otherwise they are stopped after run_ms through DoneFlag, which ends them at the end of
// their cycle. Cycles per second over the whole run, thread creation included.
struct WorkerRun {
  double cycles_per_second;
  double elapsed_ms;
};

WorkerRun RunWorkers(bool both, rt::BYTE protect, DWORD run_ms) {
  ResetGlobals(protect);
  DWORD id = 0;
  const double start = bench::NowMicros();
  const win32::UniqueKernelHandle thread10(
      CreateThread(nullptr, 256, racetest::Thread10, nullptr, 1, &id));
  win32::UniqueKernelHandle thread20;
  if (both) thread20.reset(CreateThread(nullptr, 256, racetest::Thread20, nullptr, 1, &id));
  if (!thread10 || (both && !thread20)) {
    bench::Fail("CreateThread for a worker");
  }
  const HANDLE threads[2] = {thread10.get(), thread20.get()};
  const DWORD count = both ? 2 : 1;
  if (run_ms > 0) {
    Sleep(run_ms);
    racetest::DoneFlag = 99;
  }
  if (WaitForMultipleObjects(count, threads, TRUE, 30000) != WAIT_OBJECT_0) {
    bench::Fail("the workers did not end");
  }
  const double seconds = (bench::NowMicros() - start) / 1e6;
  const std::uint64_t cycles = CyclesSoFar();
  if (cycles == 0) {
    bench::Fail("no cycles counted: the workers did not count into their cycle counters");
  }
  return {static_cast<double>(cycles) / seconds, seconds * 1000.0};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
  const int samples = argc > 2 ? std::max(1, std::atoi(argv[2])) * 7 : 7;

  std::vector<double> reference_ms;
  bench::racetest::EndToEnd end_to_end;
  try {
    end_to_end = bench::racetest::DriveRacetest(runs, reference_ms);
  } catch (const windriver::Error& error) {
    bench::Fail(error.what());
  }

  racetest::thread10_cycles = &thread10_count;
  racetest::thread20_cycles = &thread20_count;
  InitializeCriticalSection(&racetest::CritSection);
  std::vector<double> alone, alone_protected, contended, contended_protected, race_ms;
  for (int sample = 0; sample < samples; ++sample) {
    alone.push_back(RunWorkers(false, 0, kTimedRunMs).cycles_per_second);
    contended_protected.push_back(RunWorkers(true, 1, kTimedRunMs).cycles_per_second);
    alone_protected.push_back(RunWorkers(false, 1, kTimedRunMs).cycles_per_second);
    // Ends by itself, within milliseconds: several runs per sample.
    for (int i = 0; i < 5; ++i) {
      const WorkerRun race = RunWorkers(true, 0, 0);
      contended.push_back(race.cycles_per_second);
      race_ms.push_back(race.elapsed_ms);
    }
  }
  DeleteCriticalSection(&racetest::CritSection);

  char race_note[200];
  const bench::Summary race = bench::Summarize(race_ms);
  std::snprintf(race_note, sizeof race_note,
                "An unprotected race in this process, from creating Thread10 until both "
                "workers ended: median %s ms, p90 %s ms.",
                bench::FormatNumber(race.median).c_str(), bench::FormatNumber(race.p90).c_str());
  char note[160];
  std::snprintf(note, sizeof note,
                "Result boxes seen: \"Thread10 messed up first\" %d, \"Thread20 messed up "
                "first\" %d.",
                end_to_end.thread10_first, end_to_end.thread20_first);
  const bench::Summary alone_summary = bench::Summarize(alone);
  bench::PrintSection(
      "racetest: answering No to \"Both threads ended\", worker cycles",
      {
          {"No pressed to \"Both threads ended\" visible", "ms", false,
           bench::Summarize(end_to_end.no_to_ended_ms), "create and join two idle threads",
           bench::Summarize(reference_ms),
           "the span holds the question box's close, the race itself (see the notes: "
           "Wine takes about a millisecond to start each worker, and Thread10 runs alone "
           "until Thread20 is up) and the creation and show of a new box (see rt's box "
           "figure)"},
          {"cycles/s, one worker, protected", "cycles/s", true, bench::Summarize(alone_protected),
           "one worker, unprotected", alone_summary,
           "EnterCriticalSection and LeaveCriticalSection each cycle: two interlocked "
           "operations where the bare cycle has plain stores and loads"},
          {"cycles/s, both workers, unprotected (until a wrong sum)", "cycles/s", true,
           bench::Summarize(contended), "one worker, unprotected", alone_summary,
           "the run is short (the first wrong sum ends it) and its time includes starting "
           "both threads, during which Thread10 runs alone; once both run, the globals' "
           "cache line moves between two cores on every access"},
          {"cycles/s, both workers, protected", "cycles/s", true,
           bench::Summarize(contended_protected), "one worker, unprotected", alone_summary,
           "each EnterCriticalSection is an interlocked operation on a lock word that the "
           "other core writes too, so its cache line moves between cores; a thread that "
           "finds the lock taken waits in the kernel until the holder leaves (no spin "
           "count is set)"},
      },
      {note, race_note,
       "Cycles are counted by the workers' own increment into the counters this driver "
       "sets (the program sets none); it is part of every figure here."});
  return 0;
}
