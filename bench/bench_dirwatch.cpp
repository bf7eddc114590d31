// dirwatch: latency from a size change in c:\mydownloads to its "FileChanged" box being
// visible, and CPU used while watching with no changes, each against ref_watch (a wait
// thread posting to a window that shows MessageBoxA) watching a directory of its own. Both
// programs run at once; changes alternate between them, so drift hits both alike.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/report.h"
#include "windriver/windriver.h"

namespace {

constexpr char kWatchedDir[] = "c:\\mydownloads";
constexpr char kReferenceDir[] = "c:\\benchref";
constexpr windriver::Timeout kShowTimeout{10000};

struct Subject {
  windriver::Process child;
  std::string window_title;
  std::string file;       // appended to for each change
  HWND window = nullptr;  // its main window, once open
  // Braced, so that a designated initializer may leave it out.
  std::vector<double> latencies_ms{};  // NOLINT(readability-redundant-member-init)
  int extra_boxes = 0;
};

// A "FileChanged" box of the subject: any window but its main one that reads so.
windriver::WindowMatch FileChangedBox(const Subject& subject) {
  windriver::WindowMatch match;
  match.text = "FileChanged";
  match.except = {subject.window};
  return match;
}

void CloseBox(HWND box) {
  windriver::PressButton(box, "OK");
  if (!windriver::WaitForWindowGone(box, kShowTimeout)) {
    bench::Fail("a FileChanged box would not close");
  }
}

// Closes boxes that come without a change of ours (a change reported twice), so that the
// next measurement starts from a quiet program.
void DrainStrayBoxes(Subject& subject) {
  for (;;) {
    Sleep(50);
    HWND stray = windriver::FindVisibleWindow(subject.child.id(), FileChangedBox(subject));
    if (stray == nullptr) {
      return;
    }
    ++subject.extra_boxes;
    CloseBox(stray);
  }
}

void MeasureOneChange(Subject& subject) {
  const double start = bench::NowMicros();
  windriver::AppendTo(subject.file);
  HWND box = subject.child.WaitForWindow(FileChangedBox(subject), kShowTimeout, bench::kTimedPoll);
  const double shown = bench::NowMicros();
  subject.latencies_ms.push_back((shown - start) / 1000.0);
  CloseBox(box);
  DrainStrayBoxes(subject);
}

double CpuMs(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    bench::Fail("GetProcessTimes");
  }
  const auto ticks = [](const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns units
}

void WaitForWindow(Subject& subject) {
  windriver::WindowMatch match;
  match.caption = subject.window_title;
  subject.window = subject.child.WaitForWindow(match, kShowTimeout);
}

}  // namespace

// A wait that times out or a program that will not start ends the benchmark.
int main(int argc, char** argv) try {
  const int changes = argc > 1 ? std::atoi(argv[1]) : 40;
  const int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  CreateDirectoryA(kWatchedDir, nullptr);
  CreateDirectoryA(kReferenceDir, nullptr);

  Subject dirwatch{.child = windriver::Process::Launch("dirwatch.exe"),
                   .window_title = "File Change Window",
                   .file = std::string(kWatchedDir) + "\\bench-latency.txt"};
  Subject reference{.child = windriver::Process::Launch("ref_watch.exe", kReferenceDir),
                    .window_title = "Reference Watch Window",
                    .file = std::string(kReferenceDir) + "\\bench-latency.txt"};
  WaitForWindow(dirwatch);
  WaitForWindow(reference);
  Sleep(500);  // both are past their start and watching

  // Idle: CPU per second of each, over the same seconds.
  std::vector<double> dirwatch_cpu, reference_cpu;
  for (int second = 0; second < idle_seconds; ++second) {
    const double dirwatch_before = CpuMs(dirwatch.child.handle());
    const double reference_before = CpuMs(reference.child.handle());
    Sleep(1000);
    dirwatch_cpu.push_back(CpuMs(dirwatch.child.handle()) - dirwatch_before);
    reference_cpu.push_back(CpuMs(reference.child.handle()) - reference_before);
  }
  const double dirwatch_idle_total = std::accumulate(dirwatch_cpu.begin(), dirwatch_cpu.end(), 0.0);
  const double reference_idle_total =
      std::accumulate(reference_cpu.begin(), reference_cpu.end(), 0.0);

  for (int i = 0; i < changes; ++i) {
    // ABBA order: neither program always goes first.
    const bool dirwatch_first = i % 2 == 0;
    MeasureOneChange(dirwatch_first ? dirwatch : reference);
    MeasureOneChange(dirwatch_first ? reference : dirwatch);
  }

  std::vector<std::string> notes;
  char note[200];
  std::snprintf(note, sizeof note,
                "Idle CPU over %d s: dirwatch %s ms, reference %s ms. Wine counts process "
                "times in clock ticks of 10 ms, so 0 means under 10 ms in all.",
                idle_seconds, bench::FormatNumber(dirwatch_idle_total).c_str(),
                bench::FormatNumber(reference_idle_total).c_str());
  notes.emplace_back(note);
  if (dirwatch.extra_boxes + reference.extra_boxes > 0) {
    std::snprintf(note, sizeof note,
                  "Boxes without a change of their own (one change reported twice): dirwatch "
                  "%d, reference %d.",
                  dirwatch.extra_boxes, reference.extra_boxes);
    notes.emplace_back(note);
  }
  bench::PrintSection(
      "dirwatch: change to visible \"FileChanged\" box, idle CPU",
      {
          {"size change to box visible", "ms", false, bench::Summarize(dirwatch.latencies_ms),
           "wait thread + PostMessage + MessageBoxA", bench::Summarize(reference.latencies_ms),
           "the change crosses a SendMessageA to the window's thread, an rt post and rt's "
           "event loop, and rt's box is a dialog built from a template"},
          {"CPU while idle, per second", "ms", false, bench::Summarize(dirwatch_cpu),
           "same, same seconds", bench::Summarize(reference_cpu),
           "dirwatch's threads are not fully blocked while idle"},
      },
      notes);

  windriver::PressButton(dirwatch.window, "Close");
  windriver::PostClose(reference.window);
  if (dirwatch.child.WaitForExit(kShowTimeout).value_or(1) != 0) {
    std::printf("- dirwatch did not end with exit code 0 after Close.\n\n");
  }
  reference.child.WaitForExit(kShowTimeout);
  DeleteFileA(dirwatch.file.c_str());
  DeleteFileA(reference.file.c_str());
  return 0;
} catch (const windriver::Error& error) {
  bench::Fail(error.what());
}
