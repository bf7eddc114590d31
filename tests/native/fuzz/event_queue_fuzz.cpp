// The event queue driven by two threads' schedules: the first byte sets the queue's capacity,
// the others are split between the owner (pops, pushes of its own, removal of one window's
// events, size) and a second thread that pushes. Pushes are plain, folding, or the folding kind
// that is never refused. Checked: no queued event is lost, duplicated or reordered (only the
// removed window's events may go), a push is refused only when the queue is full, a folding
// push folds exactly when enough of its kind wait, and a push that finds the queue empty after
// the owner saw it empty wakes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "event_queue.h"

namespace {

using rt::LONG;
using rt::PushResult;

// Names the rule that failed, then ends the run as a crash that libFuzzer keeps.
void Fail(const char* rule, int line) {
  std::fprintf(stderr, "broken rule at line %d: %s\n", line, rule);
  std::abort();
}
#define REQUIRE(rule) ((rule) ? void(0) : Fail(#rule, __LINE__))

// Two windows' events; only the first window's are ever removed.
char removed_window;
char kept_window;

// Plain events carry their thread in `event` and a sequence number in `control`; folding
// events carry their thread in `fold_key` and one of four kinds in `control`.
constexpr LONG kOwner = 1;
constexpr LONG kOther = 2;
constexpr LONG kFolding = 10;

struct Pushed {
  LONG next = 0;          // sequence number of the next plain push
  LONG kept = 0;          // plain events queued that RemoveFrom never drops
  LONG folding_kept = 0;  // likewise, folding events
  PushResult last{};      // the result of the last push
  bool last_folds = false;
  bool last_bounded = false;
};

const void* WindowOf(std::uint8_t op) {
  if ((op & 1) != 0) return &removed_window;
  return (op & 2) != 0 ? &kept_window : nullptr;
}

// One push as op says: bits 2-3 choose plain, folding or the unrefused folding push.
rt::QueuedEvent PushFrom(rt::EventQueue& queue, Pushed& pushed, LONG thread, std::uint8_t op) {
  const void* window = WindowOf(op);
  const int way = (op >> 2) & 3;
  rt::QueuedEvent event;
  if (way < 2) {
    event = {thread, pushed.next, window};
    pushed.last = queue.Push(event);
    if (pushed.last == PushResult::kQueued) ++pushed.next;
    pushed.last_folds = false;
    pushed.last_bounded = true;
  } else {
    event = {thread + kFolding, (op >> 4) & 3, window, thread};
    const std::size_t enough = 1 + ((op >> 6) & 1);
    pushed.last = way == 2 ? queue.PushUnlessWaiting(event, enough)
                           : queue.PushOwnUnlessWaiting(event, enough);
    pushed.last_folds = true;
    pushed.last_bounded = way == 2;
    REQUIRE(pushed.last_bounded || pushed.last != PushResult::kFull);
  }
  if (pushed.last == PushResult::kQueued && window != &removed_window) {
    ++(pushed.last_folds ? pushed.folding_kept : pushed.kept);
  }
  REQUIRE(pushed.last_folds || pushed.last != PushResult::kFolded);
  return event;
}

// Per thread, the sequence number last popped and how many kept events were popped.
struct Popped {
  LONG last[3] = {-1, -1, -1};
  LONG kept[3] = {0, 0, 0};
  LONG folding_kept[3] = {0, 0, 0};
};

// The owner's folding events in the queue, by kind: exact, since only the owner pushes them
// and only the owner takes events out.
using OwnKinds = std::map<std::pair<LONG, const void*>, std::size_t>;

void Check(const rt::QueuedEvent& event, Popped& popped, OwnKinds& own) {
  if (event.folds) {
    REQUIRE(event.event == kOwner + kFolding || event.event == kOther + kFolding);
    REQUIRE(event.fold_key == event.event - kFolding);
    if (event.fold_key == kOwner) {
      auto& waiting = own[{event.control, event.window}];
      REQUIRE(waiting > 0);
      --waiting;
    }
    if (event.window != &removed_window) ++popped.folding_kept[event.fold_key];
    return;
  }
  REQUIRE(event.event == kOwner || event.event == kOther);
  REQUIRE(event.control > popped.last[event.event]);
  popped.last[event.event] = event.control;
  if (event.window != &removed_window) ++popped.kept[event.event];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t capacity = 1 + data[0] % 16;
  std::vector<std::uint8_t> owner_ops, other_ops;
  for (std::size_t i = 1; i < size; ++i)
    (data[i] & 0x80 ? other_ops : owner_ops).push_back(data[i]);

  std::atomic<unsigned> wakes{0};
  rt::EventQueue queue([&wakes] { wakes.fetch_add(1, std::memory_order_relaxed); }, capacity);
  Pushed owner_pushed, other_pushed;
  Popped popped;
  OwnKinds own;
  // The wake count read just before the owner last found the queue empty.
  bool owner_saw_empty = false;
  unsigned wakes_before_empty = 0;

  std::thread other([&] {
    for (const std::uint8_t op : other_ops) {
      if ((op & 0x40) != 0 && (op & 0x0C) == 0) {
        std::this_thread::yield();
      } else {
        PushFrom(queue, other_pushed, kOther, op);
      }
    }
  });
  for (const std::uint8_t op : owner_ops) {
    switch ((op >> 4) & 7) {
      case 0:
      case 1:
      case 2: {
        const unsigned before = wakes.load();
        if (const auto event = queue.TryPop()) {
          Check(*event, popped, own);
          owner_saw_empty = false;
        } else {
          owner_saw_empty = true;
          wakes_before_empty = before;
        }
        break;
      }
      case 3:
      case 4: {
        // The owner's folding kinds are its own: (op >> 4) & 3 is 3 or 0 here.
        const std::size_t waiting_before = [&] {
          const auto found = own.find({(op >> 4) & 3, WindowOf(op)});
          return found == own.end() ? std::size_t{0} : found->second;
        }();
        const rt::QueuedEvent event = PushFrom(queue, owner_pushed, kOwner, op);
        if (owner_pushed.last_folds) {
          const std::size_t enough = 1 + ((op >> 6) & 1);
          REQUIRE((owner_pushed.last == PushResult::kFolded) == (waiting_before >= enough));
          if (owner_pushed.last == PushResult::kQueued) ++own[{event.control, event.window}];
        }
        // Refused only when full; only the owner takes events out, so it still is.
        if (owner_pushed.last == PushResult::kFull) REQUIRE(queue.Size() >= capacity);
        if (owner_pushed.last == PushResult::kQueued) owner_saw_empty = false;
        break;
      }
      case 5:
        queue.RemoveFrom(&removed_window);
        for (auto& [kind, waiting] : own) {
          if (kind.second == &removed_window) waiting = 0;
        }
        break;
      case 6:
        queue.RemoveFrom(nullptr);  // removes nothing
        break;
      default:
        // Over capacity only through the pushes that are never refused.
        REQUIRE(queue.Size() <= capacity + owner_ops.size() + other_ops.size());
        break;
    }
  }
  other.join();

  // An owner that went to wait on an empty queue is woken by the next push.
  if (owner_saw_empty && queue.Size() > 0) REQUIRE(wakes.load() > wakes_before_empty);
  while (const auto event = queue.TryPop()) Check(*event, popped, own);
  REQUIRE(popped.kept[kOwner] == owner_pushed.kept);
  REQUIRE(popped.kept[kOther] == other_pushed.kept);
  REQUIRE(popped.folding_kept[kOwner] == owner_pushed.folding_kept);
  REQUIRE(popped.folding_kept[kOther] == other_pushed.folding_kept);
  for (const auto& [kind, waiting] : own) REQUIRE(waiting == 0);
  queue.Clear();
  REQUIRE(queue.Size() == 0);
  return 0;
}
