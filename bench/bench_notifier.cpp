// The notifier's per-message cost: messages sent to one of 1, 100 or 10,000 windows hooked
// with SUBCLASSPROC (a plain message, and the registered one that posts an event), against
// the same window not hooked and hooked through comctl32's SetWindowSubclass; and rt::KeyedList
// gets at 10, 1,000 and 100,000 entries against std::unordered_map and a linear scan, and at
// 2^20 entries of random keys, all of them looked up. Variants alternate within each round, so
// drift hits them alike.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/clock.h"
#include "bench/report.h"
#include "cnotifcl.h"
#include "file_changed_event.h"
#include "rt/rt.h"
#include "test_support/event_wait.h"
#include "win32/unique_handle.h"

namespace {

constexpr char kClassName[] = "BenchHookTarget";
constexpr UINT kPlainMessage = WM_USER + 7;
constexpr rt::LONG kChangedEvent = dirwatch::FileChangedEvent;

int g_rounds = 21;
std::vector<bench::Comparison> g_rows;
std::vector<std::string> g_notes;
WNDPROC volatile g_saved_proc = nullptr;
LRESULT volatile g_sink = 0;
HANDLE g_event = nullptr;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kPlainMessage) {
    return static_cast<LRESULT>(wparam) + 1;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Nanoseconds per call of body, which makes `calls` calls.
double NanosPerCall(int calls, const std::function<void()>& body) {
  const double start = bench::NowMicros();
  body();
  return (bench::NowMicros() - start) * 1000.0 / calls;
}

// Windows hooked the way INIT hooks one: an entry in GLO::HWNDQ, then SUBCLASSPROC as the
// procedure. Message-only windows: no wait threads or notifications are needed to measure
// the hook, and the window system stays out of it.
class HookedWindows {
 public:
  HookedWindows(std::size_t count, UINT registered) {
    windows_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      HWND window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
      if (window == nullptr) {
        bench::Fail("CreateWindowExA for hooked window " + std::to_string(i));
      }
      windows_.push_back(window);
      {
        cnotifcl::ListLock lock;
        STOPHWNDQ = 1;
        GLO::HWNDQ.buffer.HWND = window;
        GLO::HWNDQ.buffer.WMSG = static_cast<rt::LONG>(registered);
        GLO::HWNDQ.buffer.CWEVENT = kChangedEvent;
        GLO::HWNDQ.buffer.CWTHREAD = rt::ThreadNumber();
        GLO::HWNDQ.buffer.SAVEDPROC =
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        GLO::HWNDQ.Add();
        STOPHWNDQ = 0;
      }
      SetWindowLongPtrA(window, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(&CNOTIFCLTYPE::SUBCLASSPROC));
    }
  }
  ~HookedWindows() {
    cnotifcl::ListLock lock;
    for (HWND window : windows_) {
      GLO::HWNDQ.buffer.HWND = window;
      GLO::HWNDQ.Get();
      if (rt::ErrorCode() == 0) {
        SetWindowLongPtrA(window, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(GLO::HWNDQ.buffer.SAVEDPROC));
        GLO::HWNDQ.DeleteCurrent();
      }
      DestroyWindow(window);
    }
  }
  HookedWindows(const HookedWindows&) = delete;
  HookedWindows& operator=(const HookedWindows&) = delete;

  // The window the messages go to: one from the middle.
  HWND target() const { return windows_[windows_.size() / 2]; }

 private:
  std::vector<HWND> windows_;
};

// comctl32's way of hooking a window, the reference for SUBCLASSPROC: a subclass procedure
// that hands every message on unchanged.
LRESULT CALLBACK PassThrough(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                             DWORD_PTR) {
  return DefSubclassProc(window, message, wparam, lparam);
}
constexpr UINT_PTR kPassThroughId = 1;

void MeasureHook(std::size_t hooked, UINT registered) {
  HookedWindows windows(hooked, registered);
  HWND target = windows.target();
  constexpr int kCalls = 5000;
  constexpr int kServerCalls = 500;  // variants that make a wineserver call each time
  // Called through a pointer the compiler cannot see through, as a window procedure is.
  const auto hook = reinterpret_cast<LONG_PTR>(&CNOTIFCLTYPE::SUBCLASSPROC);
  g_saved_proc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(target, GCLP_WNDPROC));
  const auto own = reinterpret_cast<LONG_PTR>(g_saved_proc);
  const rt::LONG thread = rt::ThreadNumber();
  const auto plain_sends = [&] {
    return NanosPerCall(kCalls, [&] {
      for (int i = 0; i < kCalls; ++i) SendMessageA(target, kPlainMessage, 1, 0);
    });
  };
  std::vector<double> plain, changed, plain_unhooked, changed_unhooked, plain_comctl, direct, post,
      set_event, own_cost, comctl_own_cost, call_window_proc, lock, get;
  // The same window in three states each round: SUBCLASSPROC, its own procedure, and comctl32's
  // subclass; the order turns round by round.
  for (int round = 0; round < g_rounds; ++round) {
    double hooked_ns = 0, unhooked_ns = 0, comctl_ns = 0;
    const auto measure_hooked = [&] {
      SetWindowLongPtrA(target, GWLP_WNDPROC, hook);
      plain.push_back(hooked_ns = plain_sends());
      changed.push_back(NanosPerCall(kServerCalls, [&] {
        for (int i = 0; i < kServerCalls; ++i) SendMessageA(target, registered, 0, 0);
      }));
      SetWindowLongPtrA(target, GWLP_WNDPROC, own);
    };
    const auto measure_unhooked = [&] {
      plain_unhooked.push_back(unhooked_ns = plain_sends());
      changed_unhooked.push_back(NanosPerCall(kServerCalls, [&] {
        for (int i = 0; i < kServerCalls; ++i) SendMessageA(target, registered, 0, 0);
      }));
    };
    const auto measure_comctl = [&] {
      if (!SetWindowSubclass(target, PassThrough, kPassThroughId, 0)) {
        bench::Fail("SetWindowSubclass");
      }
      plain_comctl.push_back(comctl_ns = plain_sends());
      RemoveWindowSubclass(target, PassThrough, kPassThroughId);
    };
    switch (round % 3) {
      case 0:
        measure_hooked(), measure_unhooked(), measure_comctl();
        break;
      case 1:
        measure_unhooked(), measure_comctl(), measure_hooked();
        break;
      default:
        measure_comctl(), measure_hooked(), measure_unhooked();
        break;
    }
    own_cost.push_back(hooked_ns - unhooked_ns);
    comctl_own_cost.push_back(comctl_ns - unhooked_ns);
    direct.push_back(NanosPerCall(kCalls, [&] {
      LRESULT sum = 0;
      for (int i = 0; i < kCalls; ++i) sum += g_saved_proc(target, kPlainMessage, 1, 0);
      g_sink = sum;
    }));
    // The hook's parts one by one: hand-on, list lock, keyed get.
    call_window_proc.push_back(NanosPerCall(kCalls, [&] {
      LRESULT sum = 0;
      for (int i = 0; i < kCalls; ++i) {
        sum += CallWindowProcA(g_saved_proc, target, kPlainMessage, 1, 0);
      }
      g_sink = sum;
    }));
    lock.push_back(NanosPerCall(kCalls, [&] {
      for (int i = 0; i < kCalls; ++i) cnotifcl::ListLock held;
    }));
    get.push_back(NanosPerCall(kCalls, [&] {
      LRESULT sum = 0;
      for (int i = 0; i < kCalls; ++i) {
        GLO::HWNDQ.buffer.HWND = target;
        GLO::HWNDQ.Get();
        sum += rt::ErrorCode();
      }
      g_sink = sum;
    }));
    post.push_back(NanosPerCall(kServerCalls, [&] {
      for (int i = 0; i < kServerCalls; ++i) rt::Post(kChangedEvent, 0, thread, 0);
    }));
    set_event.push_back(NanosPerCall(kServerCalls, [&] {
      for (int i = 0; i < kServerCalls; ++i) SetEvent(g_event);
    }));
    test::DrainEvents();
  }
  SetWindowLongPtrA(target, GWLP_WNDPROC, hook);  // as HookedWindows left it
  const std::string windows_text = std::to_string(hooked) + (hooked == 1 ? " window" : " windows");
  g_rows.push_back({"SendMessageA, plain message, " + windows_text + " hooked", "ns", false,
                    bench::Summarize(plain), "the same window, not hooked",
                    bench::Summarize(plain_unhooked),
                    "the hook hands every message on with CallWindowProcA, a second dispatch "
                    "by user32, which is most of its own cost; its list lock and keyed get add "
                    "little (the parts in the notes)"});
  g_rows.push_back({"SendMessageA, plain message, " + windows_text + " hooked", "ns", false,
                    bench::Summarize(plain), "the same window hooked by SetWindowSubclass",
                    bench::Summarize(plain_comctl),
                    "SUBCLASSPROC hands each message on with CallWindowProcA, as the notifier "
                    "must, where comctl32 calls the procedure it replaced itself"});
  g_rows.push_back({"the hook's own cost per plain message (hooked minus not hooked), " +
                        windows_text + " hooked",
                    "ns", false, bench::Summarize(own_cost),
                    "SetWindowSubclass + DefSubclassProc's own cost",
                    bench::Summarize(comctl_own_cost),
                    "SUBCLASSPROC takes the list lock and makes a keyed get where comctl32 "
                    "finds its subclass in a window property"});
  g_rows.push_back({"SendMessageA, registered message, " + windows_text + " hooked", "ns", false,
                    bench::Summarize(changed), "the same window, not hooked",
                    bench::Summarize(changed_unhooked),
                    "as the plain message, plus rt::PostUnlessWaiting: a look-up of the change "
                    "events already waiting for the window, under the queue's lock; here ten "
                    "always wait, so the report folds into them, as in a storm of changes"});
  g_notes.push_back("With " + windows_text + " hooked (medians): the window's own procedure " +
                    "called directly " + bench::FormatNumber(bench::Summarize(direct).median) +
                    " ns; the hook's parts alone: CallWindowProcA to it " +
                    bench::FormatNumber(bench::Summarize(call_window_proc).median) +
                    " ns, the list lock taken and left " +
                    bench::FormatNumber(bench::Summarize(lock).median) + " ns, the keyed get " +
                    bench::FormatNumber(bench::Summarize(get).median) +
                    " ns; rt::Post alone, onto a queue that has work " +
                    bench::FormatNumber(bench::Summarize(post).median) +
                    " ns (a SetEvent, which a post to an empty queue adds, alone " +
                    bench::FormatNumber(bench::Summarize(set_event).median) + " ns).");
}

struct Entry {
  rt::LONG key;
  rt::LONG a, b, c, d;
};

// The reference's record buffer, kept in memory as the list's own is: a buffer local to the
// loop lets the compiler fold the copy away into a read of the one field used.
struct MapBuffer {
  Entry buffer{};
};

// Which keys the list holds and the gets look up.
enum class Keys {
  // 1 to entries, 4,096 of them looked up: these few entries stay in the cache.
  kFewOfCounted,
  // entries distinct random values, each looked up in a random order of 2^20 gets: as many
  // entries as lookups, so the cache holds few of them.
  kAllOfRandom,
};

void MeasureKeyedList(rt::LONG entries, bool with_scan, Keys key_set = Keys::kFewOfCounted) {
  rt::KeyedList<Entry, &Entry::key> list;
  std::unordered_map<rt::LONG, Entry> map;
  std::vector<Entry> vector;
  std::vector<rt::LONG> held;
  std::mt19937 random(12345);
  while (static_cast<rt::LONG>(held.size()) < entries) {
    const auto key = key_set == Keys::kAllOfRandom ? static_cast<rt::LONG>(random())
                                                   : static_cast<rt::LONG>(held.size()) + 1;
    const Entry entry{key, key, 2 * key, 3 * key, 4 * key};
    if (!map.emplace(key, entry).second) continue;  // a random key drawn again
    list.buffer = entry;
    list.Add();
    vector.push_back(entry);
    held.push_back(key);
  }
  std::vector<rt::LONG> keys(key_set == Keys::kAllOfRandom ? std::size_t{1} << 20 : 4096);
  std::uniform_int_distribution<std::size_t> any_entry(0, held.size() - 1);
  for (rt::LONG& key : keys) key = held[any_entry(random)];

  constexpr int kGets = 100000;
  const auto scan_gets = with_scan ? kGets : 0;
  volatile rt::LONG sink = 0;
  MapBuffer map_buffer;
  std::vector<double> keyed, hashed, folded, scanned, error_code;
  for (int round = 0; round < g_rounds; ++round) {
    // Each round goes on through the keys where the last one stopped.
    const auto key_at = [&, first = static_cast<std::size_t>(round) * kGets](int i) {
      return keys[(first + static_cast<std::size_t>(i)) & (keys.size() - 1)];
    };
    keyed.push_back(NanosPerCall(kGets, [&] {
      rt::LONG sum = 0;
      for (int i = 0; i < kGets; ++i) {
        list.buffer.key = key_at(i);
        list.Get();
        if (rt::ErrorCode() == 0) sum += list.buffer.d;
      }
      sink = sum;
    }));
    hashed.push_back(NanosPerCall(kGets, [&] {
      rt::LONG sum = 0;
      for (int i = 0; i < kGets; ++i) {
        const auto found = map.find(key_at(i));
        if (found != map.end()) {
          map_buffer.buffer = found->second;
          sum += map_buffer.buffer.d;
        }
      }
      sink = sum;
    }));
    // The same with the buffer a local of the loop: the compiler folds the copy into a read
    // of the one field used. For comparison with earlier figures, which used this form.
    folded.push_back(NanosPerCall(kGets, [&] {
      rt::LONG sum = 0;
      Entry buffer{};
      for (int i = 0; i < kGets; ++i) {
        const auto found = map.find(key_at(i));
        if (found != map.end()) {
          buffer = found->second;
          sum += buffer.d;
        }
      }
      sink = sum;
    }));
    error_code.push_back(NanosPerCall(kGets, [&] {
      rt::LONG sum = 0;
      for (int i = 0; i < kGets; ++i) {
        rt::SetErrorCode(0);
        sum += rt::ErrorCode();
      }
      sink = sum;
    }));
    if (with_scan) {
      scanned.push_back(NanosPerCall(scan_gets, [&] {
        rt::LONG sum = 0;
        for (int i = 0; i < scan_gets; ++i) {
          const rt::LONG key = key_at(i);
          const auto found = std::find_if(vector.begin(), vector.end(),
                                          [key](const Entry& entry) { return entry.key == key; });
          if (found != vector.end()) sum += found->d;
        }
        sink = sum;
      }));
    }
  }
  const std::string entries_text =
      std::to_string(entries) +
      (key_set == Keys::kAllOfRandom ? " entries of random keys, 2^20 random gets" : " entries");
  const bench::Summary subject = bench::Summarize(keyed);
  g_rows.push_back({"rt::KeyedList get, " + entries_text, "ns", false, subject,
                    "std::unordered_map find + copy", bench::Summarize(hashed),
                    "the get also records the current entry and sets the thread's error code, "
                    "which the caller then reads (both accesses together in the notes)"});
  g_notes.push_back("At " + entries_text + " (medians): setting and reading the error code alone " +
                    bench::FormatNumber(bench::Summarize(error_code).median) +
                    " ns; the map's find with its copy folded into a read of one field " +
                    bench::FormatNumber(bench::Summarize(folded).median) + " ns.");
  if (with_scan) {
    g_rows.push_back({"rt::KeyedList get, " + entries_text, "ns", false, subject,
                      "linear scan of a vector", bench::Summarize(scanned),
                      "a scan of ten entries in a row is about as cheap as one hash lookup"});
  }
}

// One key held many times behind many other entries, against a key held once in the same
// list: the get finds the entry added first without looking at the others.
void MeasureRepeatedKey(rt::LONG others, rt::LONG repeats) {
  rt::KeyedList<Entry, &Entry::key> list;
  constexpr rt::LONG kRepeated = -1;
  for (rt::LONG key = 1; key <= others; ++key) {
    list.buffer = Entry{key, key, 0, 0, 0};
    list.Add();
  }
  for (rt::LONG i = 0; i < repeats; ++i) {
    list.buffer = Entry{kRepeated, i, 0, 0, 0};
    list.Add();
  }
  constexpr int kGets = 100000;
  volatile rt::LONG sink = 0;
  const auto gets_of = [&](rt::LONG key) {
    return NanosPerCall(kGets, [&] {
      rt::LONG sum = 0;
      for (int i = 0; i < kGets; ++i) {
        list.buffer.key = key;
        list.Get();
        if (rt::ErrorCode() == 0) sum += list.buffer.a;
      }
      sink = sum;
    });
  };
  std::vector<double> repeated, unique;
  for (int round = 0; round < g_rounds; ++round) {
    repeated.push_back(gets_of(kRepeated));
    unique.push_back(gets_of(others / 2));
  }
  g_rows.push_back({"rt::KeyedList get, a key held " + std::to_string(repeats) + " times behind " +
                        std::to_string(others) + " other entries",
                    "ns", false, bench::Summarize(repeated), "get of a key held once, same list",
                    bench::Summarize(unique),
                    "the repeated key's first entry is read from the index's node like any "
                    "other; a difference is the cache"});
}

void BenchBody() {
  rt::ProgramEntry();
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = TargetProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = kClassName;
  if (RegisterClassA(&window_class) == 0) {
    bench::Fail("RegisterClassA");
  }
  const UINT registered = RegisterWindowMessageA("c:\\mydownloads");
  win32::UniqueKernelHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  g_event = event.get();
  for (std::size_t hooked : {std::size_t{1}, std::size_t{100}, std::size_t{10000}}) {
    MeasureHook(hooked, registered);
  }
  g_notes.emplace_back(
      "comctl32's subclass looks up its data with GetPropW on every message, once in its own "
      "procedure and once in DefSubclassProc; under Wine window properties are kept by the "
      "wineserver, so each lookup is a round trip, like SetEvent.");
  g_notes.emplace_back(
      "The registered message's events are read only after each round, so all but the first ten "
      "of a round fold into those waiting; the plain posts are read after each round too. So "
      "each round's first post finds the queue empty and wakes the thread once (a SetEvent), "
      "a five-hundredth of that round's calls.");
  bench::PrintSection("Notifier: cost per message through SUBCLASSPROC", g_rows, g_notes);

  g_rows.clear();
  g_notes.clear();
  MeasureKeyedList(10, true);
  MeasureKeyedList(1000, true);
  MeasureKeyedList(100000, false);
  MeasureKeyedList(1 << 20, false, Keys::kAllOfRandom);
  MeasureRepeatedKey(100000, 1000);
  bench::PrintSection("Keyed list: get by key", g_rows, g_notes);
}

}  // namespace

int main(int argc, char** argv) {
  g_rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  static constexpr rt::ModuleRoutine kModules[] = {cnotifcl::ModuleRoutine};
  return rt::Run(kModules, BenchBody);
}
