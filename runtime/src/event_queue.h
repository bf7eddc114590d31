#pragma once
// A runtime thread's queue of posted events. Any thread pushes, the owning thread pops;
// the wake callback (a Win32 event in the runtime) tells the owner that there is work.
// It is called only when a push finds the queue empty: the owner always tries a pop
// before it waits, so it waits only on an empty queue, and the next push wakes it.
//
// The queue is bounded: past its capacity a push is refused, never queued or lost unseen.
// A folding push adds nothing when enough events of the same kind already wait, as the
// system does with its paint and timer messages: the waiting ones stand for it.
// No Win32 here beyond its lock (lock.h).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "lock.h"
#include "rt/types.h"

namespace rt {

struct QueuedEvent {
  LONG event = 0;
  LONG control = 0;
  // The window whose own messages made the event; null for posted events.
  const void* window = nullptr;
  // What a folding push was made for (a window's handle, say); with event, control and
  // window it names the kind a folding push counts.
  std::intptr_t fold_key = 0;
  // Pushed by PushUnlessWaiting, so counted among the waiting events of its kind.
  bool folds = false;
  // Pushed by PushOwnFirst, so ahead of every event pushed otherwise.
  bool first = false;
};

enum class PushResult {
  kQueued,  // added at the end
  kFolded,  // enough of its kind already wait: nothing added
  kFull,    // refused: the queue holds its capacity of unread events
};

class EventQueue {
 public:
  // The system's own posted-message queue holds as many.
  static constexpr std::size_t kDefaultCapacity = 10000;

  explicit EventQueue(std::function<void()> wake, std::size_t capacity = kDefaultCapacity)
      : wake_(std::move(wake)), capacity_(capacity) {}

  // Adds event unless the queue is full.
  PushResult Push(QueuedEvent event);
  // Adds event unless `enough` events of its kind (event, control, window, fold_key), pushed
  // this way, already wait, or the queue is full.
  PushResult PushUnlessWaiting(QueuedEvent event, std::size_t enough);
  // As PushUnlessWaiting, but never refused for want of room: for the events a window makes
  // of its own messages, which fold to a few per window and so cannot fill the queue.
  PushResult PushOwnUnlessWaiting(QueuedEvent event, std::size_t enough);
  // As PushOwnUnlessWaiting, but added ahead of every event pushed another way, behind those
  // pushed this way before it: for a window's first event, which no event posted before the
  // window opened may overtake.
  PushResult PushOwnFirst(QueuedEvent event, std::size_t enough);
  std::optional<QueuedEvent> TryPop();
  void Clear();
  // Drops the events a window made itself (see QueuedEvent::window).
  void RemoveFrom(const void* window);
  std::size_t Size() const;
  std::size_t capacity() const { return capacity_; }

 private:
  using Kind = std::tuple<LONG, LONG, const void*, std::intptr_t>;
  static Kind KindOf(const QueuedEvent& event) {
    return {event.event, event.control, event.window, event.fold_key};
  }
  PushResult Add(QueuedEvent event, std::size_t enough, bool bounded);
  void Forget(const QueuedEvent& event);  // a folding event leaves the queue

  mutable detail::Lock lock_;
  std::deque<QueuedEvent> events_;
  std::map<Kind, std::size_t> waiting_;  // folding events in the queue, by kind
  std::function<void()> wake_;
  const std::size_t capacity_;
};

}  // namespace rt
