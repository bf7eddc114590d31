#include "event_queue.h"

namespace rt {

void EventQueue::Push(QueuedEvent event) {
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    was_empty = events_.empty();
    events_.push_back(event);
  }
  // Outside the lock: the woken owner takes the lock at once. Waking costs a round trip
  // to the system, so a queue that already had work is not woken again.
  if (was_empty && wake_) wake_();
}

std::optional<QueuedEvent> EventQueue::TryPop() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  QueuedEvent event = events_.front();
  events_.pop_front();
  return event;
}

void EventQueue::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

void EventQueue::RemoveFrom(const void* window) {
  if (window == nullptr) return;
  std::lock_guard lock(mutex_);
  std::erase_if(events_, [window](const QueuedEvent& event) { return event.window == window; });
}

std::size_t EventQueue::Size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

}  // namespace rt
