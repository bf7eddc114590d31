// Storms of size changes. First dirwatch.exe: one "FileChanged" box stays open while a writer
// appends without pause for a few seconds; then the window is told to close (WM_CLOSE) and
// the boxes that still come are closed as fast as a program can, until dirwatch ends: how many
// events the storm queued, how many boxes followed Close, how long the exit took. Then KILL of
// a notifier in this process while a writer appends without pause to the watched directory:
// the time of each KILL. Figures, no reference: what matters is the bound, not a ratio.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/clock.h"
#include "bench/report.h"
#include "bench/stats.h"
#include "cnotifcl.h"
#include "file_changed_event.h"
#include "rt/rt.h"
#include "test_support/event_wait.h"
#include "test_support/sent_messages.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace {

using namespace std::chrono_literals;

constexpr char kWatchedDir[] = "c:\\mydownloads";
constexpr windriver::Timeout kShowTimeout{10000};
constexpr rt::LONG kChangedEvent = dirwatch::FileChangedEvent;

win32::UniqueFile OpenForAppend(const std::string& file) {
  win32::UniqueFile handle = windriver::OpenForAppend(file);
  if (!handle) bench::Fail("cannot open " + file);
  return handle;
}

bool Append(HANDLE file) { return windriver::Append(file, 3); }

// Appends without pause until stopped; counts the appends.
class Writer {
 public:
  explicit Writer(const std::string& file)
      : file_(OpenForAppend(file)), thread_([this] {
          while (!stop_.load()) {
            if (Append(file_.get())) appends_.fetch_add(1);
          }
        }) {}
  ~Writer() { Stop(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  long Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return appends_.load();
  }

 private:
  win32::UniqueFile file_;
  std::atomic<bool> stop_{false};
  std::atomic<long> appends_{0};
  std::thread thread_;
};

// A "FileChanged" box of dirwatch: any of its windows but the main one that reads so.
windriver::WindowMatch FileChangedBox(HWND window) {
  windriver::WindowMatch match;
  match.text = "FileChanged";
  match.except = {window};
  return match;
}

void MeasureStorm(int storm_seconds, int limit_seconds) {
  CreateDirectoryA(kWatchedDir, nullptr);
  const std::string file = std::string(kWatchedDir) + "\\bench-storm.txt";
  windriver::Process dirwatch = windriver::Process::Launch("dirwatch.exe");
  windriver::WindowMatch window_match;
  window_match.caption = "File Change Window";
  HWND window = dirwatch.WaitForWindow(window_match, kShowTimeout);
  Sleep(500);  // past its start and watching

  const win32::UniqueFile first(OpenForAppend(file));
  Append(first.get());
  dirwatch.WaitForWindow(FileChangedBox(window), kShowTimeout, bench::kTimedPoll);

  long appends = 0;
  {
    Writer writer(file);
    Sleep(static_cast<DWORD>(storm_seconds) * 1000);
    appends = writer.Stop();
  }
  Sleep(500);  // the last reports reach the window

  // The open box, then whatever was queued before the close: each one box.
  const double closed_at = bench::NowMicros();
  PostMessageA(window, WM_CLOSE, 0, 0);
  long boxes = 0;
  bool ended = false;
  const double limit = closed_at + limit_seconds * 1e6;
  while (bench::NowMicros() < limit) {
    if (dirwatch.WaitForExit(windriver::Timeout(0))) {
      ended = true;
      break;
    }
    HWND box = windriver::FindVisibleWindow(dirwatch.id(), FileChangedBox(window));
    if (box == nullptr) {
      bench::SpinMicros(250);
      continue;
    }
    windriver::PressButton(box, "OK");
    if (!windriver::WaitForWindowGone(box, kShowTimeout, bench::kTimedPoll)) {
      bench::Fail("a FileChanged box would not close");
    }
    ++boxes;
  }
  if (!ended) ended = dirwatch.WaitForExit(windriver::Timeout(5000)).has_value();
  const double exit_ms = (bench::NowMicros() - closed_at) / 1000.0;

  std::printf(
      "### dirwatch: a %d s storm of appends with one \"FileChanged\" box open, then "
      "WM_CLOSE\n\n",
      storm_seconds);
  std::printf("| Measure | Value |\n|---|---:|\n");
  std::printf("| appends during the storm | %ld |\n", appends);
  std::printf("| events queued during the storm (boxes after the open one) | %s%ld |\n",
              ended ? "" : "at least ", boxes > 0 ? boxes - 1 : 0);
  std::printf("| boxes after WM_CLOSE, the open one included | %s%ld |\n", ended ? "" : "at least ",
              boxes);
  if (ended) {
    std::printf("| WM_CLOSE to exit, boxes closed by a program | %.0f ms |\n\n", exit_ms);
  } else {
    std::printf("| WM_CLOSE to exit, boxes closed by a program | not ended after %d s |\n\n",
                limit_seconds);
  }
  std::printf("- A person closing a box a second takes a second per box.\n\n");
  dirwatch.Terminate();
  DeleteFileA(file.c_str());
}

void MeasureKill(int rounds) {
  char temp[MAX_PATH];
  if (GetTempPathA(sizeof temp, temp) == 0) bench::Fail("GetTempPathA");
  const std::string dir = std::string(temp) + "bench-kill-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string file = dir + "\\growing.txt";

  rt::Window* window = nullptr;
  rt::BindWindow(&window, "BENCHWINDOW", "$WINDOW", 0);
  rt::Open(window);
  CNOTIFCLTYPE notifier;
  rt::Clear(notifier);
  cnotifcl::Link(notifier);

  // The floor under the same writer: a thread blocked on an event alone, stopped and waited
  // for. The writer keeps the wineserver busy with change reports, and every step of a
  // stop (the set, the waiter's wake, its end) passes through the server.
  std::vector<double> kill_ms, floor_ms, find_close_ms;
  {
    Writer writer(file);
    for (int round = 0; round < rounds; ++round) {
      if (notifier.INIT(rt::ThreadNumber(), kChangedEvent, dir.c_str(), FILE_NOTIFY_CHANGE_SIZE, 0,
                        1) != 0) {
        bench::Fail("INIT failed");
      }
      test::ServiceSentMessagesFor(5ms);  // the wait thread is in its round trips
      const double start = bench::NowMicros();
      rt::SetTarget(nullptr, 0);
      notifier.KILL();
      kill_ms.push_back((bench::NowMicros() - start) / 1000.0);
      test::DrainEvents();

      const win32::UniqueKernelHandle stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
      std::thread waiter([&] { WaitForSingleObject(stop.get(), INFINITE); });
      test::ServiceSentMessagesFor(5ms);
      const double floor_start = bench::NowMicros();
      SetEvent(stop.get());
      waiter.join();
      floor_ms.push_back((bench::NowMicros() - floor_start) / 1000.0);

      win32::UniqueChangeNotification notification(
          FindFirstChangeNotificationA(dir.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE));
      if (!notification) bench::Fail("FindFirstChangeNotificationA");
      test::ServiceSentMessagesFor(5ms);
      const double close_start = bench::NowMicros();
      notification.reset();
      find_close_ms.push_back((bench::NowMicros() - close_start) / 1000.0);
    }
    writer.Stop();
  }
  rt::ReleaseWindow(&window);
  DeleteFileA(file.c_str());
  RemoveDirectoryA(dir.c_str());

  std::printf("### Notifier: KILL while a writer appends without pause\n\n");
  std::printf("| Measure | Runs | Median | p90 | Worst |\n|---|---:|---:|---:|---:|\n");
  const auto row = [](const char* what, const std::vector<double>& samples) {
    const bench::Summary summary = bench::Summarize(samples);
    std::printf("| %s | %zu | %.2f ms | %.2f ms | %.2f ms |\n", what, summary.count, summary.median,
                summary.p90, *std::max_element(samples.begin(), samples.end()));
  };
  row("KILL, INIT'ed 5 ms before", kill_ms);
  row("the same writer: SetEvent to a thread blocked on it, and its end", floor_ms);
  row("the same writer: FindCloseChangeNotification of a watch on the folder", find_close_ms);
  std::printf(
      "\n- KILL is the stop (SetEvent, the wait thread's next wake-up and its end) and the "
      "release of the handles; under the writer most of it is closing the notification, "
      "which the system has to unhook from a folder full of unread reports.\n\n");
}

void BenchBody() {
  rt::ProgramEntry();
  const int storm_seconds = __argc > 1 ? std::max(1, std::atoi(__argv[1])) : 2;
  const int kills = __argc > 2 ? std::max(1, std::atoi(__argv[2])) : 200;
  const int limit_seconds = __argc > 3 ? std::max(1, std::atoi(__argv[3])) : 60;
  try {
    MeasureStorm(storm_seconds, limit_seconds);
  } catch (const windriver::Error& error) {
    bench::Fail(error.what());
  }
  MeasureKill(kills);
}

}  // namespace

// Arguments: storm seconds (2), KILL rounds (200), seconds to close boxes for at most (60).
int main() {
  static constexpr rt::ModuleRoutine kModules[] = {cnotifcl::ModuleRoutine};
  return rt::Run(kModules, BenchBody);
}
