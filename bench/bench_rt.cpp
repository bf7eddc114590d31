// rt: events posted from another thread and drained by the rt event loop, per second,
// against a raw PostMessageA/GetMessageA loop; and message box open-to-visible, rt::Message
// against MessageBoxA, a short text and a long one that fills the screen, in one process: a
// watcher thread waits for the box to become visible and presses its OK button. Subject and
// reference alternate round by round.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/clock.h"
#include "bench/report.h"
#include "file_changed_event.h"
#include "rt/rt.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace {

// Posted codes that name no runtime event, as dirwatch's is.
constexpr rt::LONG kCountedEvent = dirwatch::FileChangedEvent;
constexpr rt::LONG kMeasureBoxesEvent = dirwatch::FileChangedEvent + 1;
constexpr UINT kRawMessage = WM_APP + 1;
// Below the 10,000 messages a Windows queue holds, so the raw loop never loses one.
constexpr int kEventsPerRound = 5000;
constexpr char kBoxText[] = "Bench box";
// The long box is found by its caption: its text is as the box breaks and cuts it.
constexpr char kLongBoxCaption[] = "Bench long box";
constexpr windriver::Timeout kShowTimeout{10000};

int g_rounds = 15;
rt::Window* g_window = nullptr;
rt::LONG g_main_thread = 0;

// Counted by the rt loop; the controller waits on the event.
int g_received = 0;
HANDLE g_rt_round_done = nullptr;

std::vector<double> g_rt_rates, g_raw_rates, g_rt_box_ms, g_plain_box_ms, g_raw_box_ms,
    g_rt_long_box_ms, g_raw_long_box_ms;

// The reference loop: a thread with a message-only window, draining like any Win32 loop.
class RawLoop {
 public:
  RawLoop() : done_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    win32::UniqueKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([this, &ready] { Run(ready.get()); });
    WaitForSingleObject(ready.get(), INFINITE);
  }
  ~RawLoop() {
    PostMessageA(window_, WM_QUIT, 0, 0);
    thread_.join();
  }
  RawLoop(const RawLoop&) = delete;
  RawLoop& operator=(const RawLoop&) = delete;

  // Posts count messages and returns once the loop has drained them all: messages/s.
  double Round(int count) {
    expected_ = count;
    const double start = bench::NowMicros();
    for (int i = 0; i < count; ++i) {
      if (!PostMessageA(window_, kRawMessage, 0, 0)) {
        bench::Fail("PostMessageA");
      }
    }
    WaitForSingleObject(done_.get(), INFINITE);
    return count / ((bench::NowMicros() - start) / 1e6);
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRawMessage) {
      auto* self = reinterpret_cast<RawLoop*>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (++self->received_ == self->expected_) {
        self->received_ = 0;
        SetEvent(self->done_.get());
      }
      return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
  }

  void Run(HANDLE ready) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Proc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "BenchRawLoop";
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, window_class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, window_class.hInstance, nullptr);
    if (window_ == nullptr) {
      bench::Fail("CreateWindowExA for the raw loop");
    }
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetEvent(ready);
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      DispatchMessageA(&message);
    }
    DestroyWindow(window_);
  }

  win32::UniqueKernelHandle done_;
  HWND window_ = nullptr;
  int expected_ = 0;
  int received_ = 0;
  std::thread thread_;
};

double RtRound(int count) {
  const double start = bench::NowMicros();
  for (int i = 0; i < count; ++i) {
    if (!rt::Post(kCountedEvent, 0, g_main_thread, 0)) {
      bench::Fail("rt::Post");
    }
  }
  WaitForSingleObject(g_rt_round_done, INFINITE);
  return count / ((bench::NowMicros() - start) / 1e6);
}

void MeasureBoxes();

// Runs on a thread of its own while the rt loop runs on the main thread.
void Controller() {
  {
    RawLoop raw;
    for (int round = 0; round < g_rounds; ++round) {
      if (round % 2 == 0) {
        g_rt_rates.push_back(RtRound(kEventsPerRound));
        g_raw_rates.push_back(raw.Round(kEventsPerRound));
      } else {
        g_raw_rates.push_back(raw.Round(kEventsPerRound));
        g_rt_rates.push_back(RtRound(kEventsPerRound));
      }
    }
  }
  MeasureBoxes();
  rt::Post(rt::EVENT::CloseWindow, 0, g_main_thread, 0);
}

// Shows one box with show(); a watcher thread times it from the call to visible, then checks
// that it is the box match tells and presses OK. Visible: a new dialog window of the process
// is visible and its thread answers a message, so it has shown the box and is back in its
// loop. While waiting the watcher reads nothing from the box: reading its texts is a dozen
// messages to the box's thread, which would be counted to the box if it were part of the
// wait (both boxes alike; at best a tenth of a millisecond each, under load a millisecond).
template <typename Show>
double BoxOpenToVisibleMs(const windriver::WindowMatch& match, Show show) {
  std::atomic<double> shown_at{0.0};
  const DWORD pid = GetCurrentProcessId();
  windriver::WindowMatch new_box;
  new_box.class_name = "#32770";
  new_box.except = windriver::VisibleTopWindows(pid);  // the loop's own window
  const double start = bench::NowMicros();
  std::thread watcher([&] {
    try {
      HWND box = windriver::WaitForWindow(pid, nullptr, "the bench", new_box, kShowTimeout,
                                          bench::kTimedPoll);
      DWORD_PTR ignored = 0;
      if (SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) == 0) {
        bench::Fail("the box's thread does not answer");
      }
      shown_at = bench::NowMicros();
      windriver::WindowMatch expected = match;
      expected.except = new_box.except;
      if (windriver::FindVisibleWindow(pid, expected) != box) {
        bench::Fail("the box shown is not " + expected.Describe() + ": " +
                    windriver::ReadWindow(box).Describe());
      }
      windriver::PressButton(box, "OK");
    } catch (const windriver::Error& error) {
      bench::Fail(error.what());
    }
  });
  show();
  watcher.join();
  return (shown_at - start) / 1000.0;
}

// Words up to the most a box takes: more lines than a screen shows, so the box breaks as many
// lines as fit and cuts the rest.
std::string LongText() {
  std::string text;
  while (text.size() + 14 < 30000) text += "several words ";
  return text;
}

BOOL CALLBACK DestroyHiddenBox(HWND hwnd, LPARAM) {
  char name[16]{};
  if (!IsWindowVisible(hwnd) && GetClassNameA(hwnd, name, sizeof name) != 0 &&
      lstrcmpA(name, "#32770") == 0) {
    DestroyWindow(hwnd);
  }
  return TRUE;
}

// The boxes measured, one to an event of the rt loop so that the loop is idle between them,
// as a program's is between its boxes.
enum class BoxKind { Rt, RtPlain, Raw, RtLong, RawLong };
BoxKind g_box_kind = BoxKind::Rt;
HANDLE g_box_done = nullptr;

// On the rt loop's thread: rt's box with the spare its loop made while idle since the last
// one; rt's box with that spare destroyed first, so made the plain way, as a thread's first
// box is; MessageBoxA; and the two with a long text.
void MeasureOneBox(BoxKind kind) {
  windriver::WindowMatch short_box;
  short_box.text = kBoxText;
  windriver::WindowMatch long_box;
  long_box.caption = kLongBoxCaption;
  static const std::string long_text = LongText();
  switch (kind) {
    case BoxKind::Rt:
      g_rt_box_ms.push_back(BoxOpenToVisibleMs(short_box, [] { rt::Message(kBoxText); }));
      break;
    case BoxKind::RtPlain:
      // Destroyed a while before, so that its destruction does not overlap the measure.
      EnumThreadWindows(GetCurrentThreadId(), DestroyHiddenBox, 0);
      Sleep(100);
      g_plain_box_ms.push_back(BoxOpenToVisibleMs(short_box, [] { rt::Message(kBoxText); }));
      break;
    case BoxKind::Raw:
      g_raw_box_ms.push_back(
          BoxOpenToVisibleMs(short_box, [] { MessageBoxA(nullptr, kBoxText, "", MB_OK); }));
      break;
    case BoxKind::RtLong:
      g_rt_long_box_ms.push_back(
          BoxOpenToVisibleMs(long_box, [] { rt::Message(long_text, kLongBoxCaption); }));
      break;
    case BoxKind::RawLong:
      g_raw_long_box_ms.push_back(BoxOpenToVisibleMs(
          long_box, [] { MessageBoxA(nullptr, long_text.c_str(), kLongBoxCaption, MB_OK); }));
      break;
  }
}

// On the controller's thread: the short boxes in an order that turns with the round, then
// the long ones, with a pause after each in which the loop is idle and the display settles.
void MeasureBoxes() {
  constexpr BoxKind kShort[] = {BoxKind::Rt, BoxKind::RtPlain, BoxKind::Raw};
  constexpr BoxKind kLong[] = {BoxKind::RtLong, BoxKind::RawLong};
  const auto measure = [](BoxKind kind) {
    g_box_kind = kind;
    rt::Post(kMeasureBoxesEvent, 0, g_main_thread, 0);
    WaitForSingleObject(g_box_done, INFINITE);
    Sleep(100);
  };
  for (int round = 0; round < g_rounds; ++round) {
    for (int i = 0; i < 3; ++i) measure(kShort[(i + round) % 3]);
    for (int i = 0; i < 2; ++i) measure(kLong[(i + round) % 2]);
  }
}

void ModuleRoutine(rt::LONG flag) {
  if (flag == 0) {
    rt::InitOnce();
    rt::BindWindow(&g_window, "BENCHWINDOW", "$WINDOW", 0);
  } else {
    rt::ReleaseWindow(&g_window);
  }
}

void BenchBody() {
  rt::ProgramEntry();
  g_main_thread = rt::ThreadNumber();
  win32::UniqueKernelHandle round_done(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  g_rt_round_done = round_done.get();
  win32::UniqueKernelHandle box_done(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  g_box_done = box_done.get();
  std::thread controller;

  rt::Open(g_window);
  rt::LoopStart();
  do {
    switch (rt::Event()) {
      case rt::EVENT::OpenWindow:
        controller = std::thread(Controller);
        break;
      case kCountedEvent:
        if (++g_received == kEventsPerRound) {
          g_received = 0;
          SetEvent(g_rt_round_done);
        }
        break;
      case kMeasureBoxesEvent:
        MeasureOneBox(g_box_kind);
        SetEvent(g_box_done);
        break;
      default:
        break;
    }
  } while (rt::EndPass(0) == 0);
  rt::Close(g_window);
  controller.join();

  bench::PrintSection(
      "rt: event loop throughput, message box open-to-visible",
      {
          {"events posted from another thread, drained by the rt loop", "events/s", true,
           bench::Summarize(g_rt_rates), "PostMessageA to a GetMessageA loop",
           bench::Summarize(g_raw_rates),
           "every rt::Post takes two locks (critical sections) and sets the runtime thread's wake "
           "event, a "
           "wineserver round trip; the loop then waits on that event once per event"},
          {"message box, call to visible", "ms", false, bench::Summarize(g_rt_box_ms),
           "MessageBoxA", bench::Summarize(g_raw_box_ms),
           "rt fills, moves and shows the spare box its loop made while idle"},
          {"message box without a spare (a thread's first), call to visible", "ms", false,
           bench::Summarize(g_plain_box_ms), "MessageBoxA", bench::Summarize(g_raw_box_ms),
           "rt lays the box out, writes a dialog template with its texts, makes the dialog "
           "from it and shows it, as MessageBoxA does"},
          {"message box of 30,000 characters of words, call to visible", "ms", false,
           bench::Summarize(g_rt_long_box_ms), "MessageBoxA", bench::Summarize(g_raw_long_box_ms),
           "rt breaks the text into lines itself, measuring each line in the message font"},
      },
      {std::to_string(kEventsPerRound) + " events per round."});
}

}  // namespace

int main(int argc, char** argv) {
  g_rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 15;
  static constexpr rt::ModuleRoutine kModules[] = {ModuleRoutine};
  return rt::Run(kModules, BenchBody);
}
