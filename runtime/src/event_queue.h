#pragma once
// A runtime thread's queue of posted events. Any thread pushes, the owning thread pops;
// the wake callback (a Win32 event in the runtime) tells the owner that there is work.
// It is called only when a push finds the queue empty: the owner always tries a pop
// before it waits, so it waits only on an empty queue, and the next push wakes it.
// No Win32 here.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "rt/types.h"

namespace rt {

struct QueuedEvent {
  LONG event = 0;
  LONG control = 0;
  // The window whose own messages made the event; null for posted events.
  const void* window = nullptr;
};

class EventQueue {
 public:
  explicit EventQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  void Push(QueuedEvent event);
  std::optional<QueuedEvent> TryPop();
  void Clear();
  // Drops the events a window made itself (see QueuedEvent::window).
  void RemoveFrom(const void* window);
  std::size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<QueuedEvent> events_;
  std::function<void()> wake_;
};

}  // namespace rt
