/*
 * Keeps a deque of events in step with a map that counts the folding ones by kind. The four pushes
 * only set an event's flags and pass it to Add, which folds, refuses or inserts it. Events leave
 * through TryPop, RemoveFrom or Clear, which lower or drop the counts under the same lock.
 */
#include "event_queue.h"

#include <algorithm>
#include <mutex>

namespace rt {

PushResult EventQueue::Add(QueuedEvent event, std::size_t enough, bool bounded) {
  bool was_empty;
  {
    std::lock_guard lock(lock_);
    was_empty = events_.empty();
    // Folding is tested before room, so a full queue still answers kFolded. With enough 2, a third
    // event of a kind folds while two wait.
    if (event.folds) {
      const auto found = waiting_.find(KindOf(event));
      if (found != waiting_.end() && found->second >= enough) return PushResult::kFolded;
    }
    // The size can exceed the capacity, since unbounded pushes skip this test.
    if (bounded && events_.size() >= capacity_) return PushResult::kFull;
    if (event.folds) ++waiting_[KindOf(event)];
    if (event.first) {
      // The events pushed first lead the queue, so the first that was not ends them.
      events_.insert(std::find_if(events_.begin(), events_.end(),
                                  [](const QueuedEvent& waiting) { return !waiting.first; }),
                     event);
    } else {
      events_.push_back(event);
    }
  }
  // Outside the lock: the woken owner takes the lock at once. Waking costs a round trip
  // to the system, so a queue that already had work is not woken again.
  if (was_empty && wake_) wake_();
  return PushResult::kQueued;
}

PushResult EventQueue::Push(QueuedEvent event) {
  event.folds = false;
  event.first = false;
  return Add(event, 0, true);
}

PushResult EventQueue::PushUnlessWaiting(QueuedEvent event, std::size_t enough) {
  event.folds = true;
  event.first = false;
  return Add(event, enough, true);
}

PushResult EventQueue::PushOwnUnlessWaiting(QueuedEvent event, std::size_t enough) {
  event.folds = true;
  event.first = false;
  return Add(event, enough, false);
}

PushResult EventQueue::PushOwnFirst(QueuedEvent event, std::size_t enough) {
  event.folds = true;
  event.first = true;
  return Add(event, enough, false);
}

// The caller holds the lock. A kind leaves the map at zero, so the map holds only waiting kinds.
void EventQueue::Forget(const QueuedEvent& event) {
  if (!event.folds) return;
  const auto found = waiting_.find(KindOf(event));
  if (found == waiting_.end()) return;
  if (--found->second == 0) waiting_.erase(found);
}

std::optional<QueuedEvent> EventQueue::TryPop() {
  std::lock_guard lock(lock_);
  if (events_.empty()) return std::nullopt;
  QueuedEvent event = events_.front();
  events_.pop_front();
  Forget(event);
  return event;
}

void EventQueue::Clear() {
  std::lock_guard lock(lock_);
  events_.clear();
  // Counts left behind would fold later pushes into events that are gone.
  waiting_.clear();
}

void EventQueue::RemoveFrom(const void* window) {
  // Null marks posted events, which must stay.
  if (window == nullptr) return;
  std::lock_guard lock(lock_);
  std::erase_if(events_, [this, window](const QueuedEvent& event) {
    if (event.window != window) return false;
    Forget(event);
    return true;
  });
}

std::size_t EventQueue::Size() const {
  std::lock_guard lock(lock_);
  return events_.size();
}

}  // namespace rt
