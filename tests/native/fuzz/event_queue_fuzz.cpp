// The event queue driven by two threads' schedules: the input's bytes are split between the
// owner (pops, pushes of its own, removal of one window's events, size) and a second thread
// that pushes. Checked: nothing is lost, duplicated or reordered (only the removed window's
// events may go), and a push that finds the queue empty after the owner saw it empty wakes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "event_queue.h"

namespace {

using rt::LONG;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Two windows' events; only the first window's are ever removed.
char removed_window;
char kept_window;

constexpr LONG kOwner = 1;
constexpr LONG kOther = 2;

struct Pushed {
  LONG kept = 0;  // events pushed that RemoveFrom never drops
  LONG next = 0;  // sequence number of the next push
};

void PushFrom(rt::EventQueue& queue, Pushed& pushed, LONG thread, std::uint8_t op) {
  const bool removable = (op & 1) != 0;
  const void* window = removable ? &removed_window : ((op & 2) != 0 ? &kept_window : nullptr);
  queue.Push({thread, pushed.next++, window});
  if (!removable) ++pushed.kept;
}

// Per thread, the sequence number last popped and how many kept events were popped.
struct Popped {
  LONG last[3] = {-1, -1, -1};
  LONG kept[3] = {0, 0, 0};
};

void Check(const rt::QueuedEvent& event, Popped& popped) {
  Require(event.event == kOwner || event.event == kOther);
  Require(event.control > popped.last[event.event]);
  popped.last[event.event] = event.control;
  if (event.window != &removed_window) ++popped.kept[event.event];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> owner_ops, other_ops;
  for (std::size_t i = 0; i < size; ++i)
    (data[i] & 0x80 ? other_ops : owner_ops).push_back(data[i]);

  std::atomic<unsigned> wakes{0};
  rt::EventQueue queue([&wakes] { wakes.fetch_add(1, std::memory_order_relaxed); });
  Pushed owner_pushed, other_pushed;
  Popped popped;
  // The wake count read just before the owner last found the queue empty.
  bool owner_saw_empty = false;
  unsigned wakes_before_empty = 0;

  std::thread other([&] {
    for (const std::uint8_t op : other_ops) {
      if ((op & 0x40) != 0) {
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
          Check(*event, popped);
          owner_saw_empty = false;
        } else {
          owner_saw_empty = true;
          wakes_before_empty = before;
        }
        break;
      }
      case 3:
        PushFrom(queue, owner_pushed, kOwner, op);
        owner_saw_empty = false;
        break;
      case 4:
        queue.RemoveFrom(&removed_window);
        break;
      case 5:
        queue.RemoveFrom(nullptr);  // removes nothing
        break;
      case 6:
        // The other thread's count is its own until the join: bound by the schedule instead.
        Require(queue.Size() <= owner_ops.size() + other_ops.size());
        break;
      default:
        std::this_thread::yield();
        break;
    }
  }
  other.join();

  // An owner that went to wait on an empty queue is woken by the next push.
  if (owner_saw_empty && queue.Size() > 0) Require(wakes.load() > wakes_before_empty);
  while (const auto event = queue.TryPop()) Check(*event, popped);
  Require(popped.kept[kOwner] == owner_pushed.kept);
  Require(popped.kept[kOther] == other_pushed.kept);
  queue.Clear();
  Require(queue.Size() == 0);
  return 0;
}
