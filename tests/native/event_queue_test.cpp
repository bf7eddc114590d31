// The event queue under concurrent producers and one consumer, as rt uses it: any thread
// posts, the owning thread takes the events out after each wake.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "event_queue.h"
#include "file_changed_event.h"

namespace {

// Counts wakes and lets the consumer sleep until the next one, like the runtime's wake event.
class WakeSignal {
 public:
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      ++wakes_;
    }
    changed_.notify_one();
  }
  void WaitBeyond(std::size_t seen) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return wakes_ > seen; });
  }
  std::size_t Wakes() {
    std::lock_guard lock(mutex_);
    return wakes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t wakes_ = 0;
};

TEST(EventQueueNative, ConcurrentProducersLoseNothingAndKeepEachProducersOrder) {
  constexpr int kProducers = 8;
  constexpr int kEventsEach = 20000;
  WakeSignal wake;
  rt::EventQueue queue([&] { wake.Wake(); });

  std::atomic<bool> go{false};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      while (!go.load()) std::this_thread::yield();
      // A full queue refuses; the producer tries again once the consumer has made room.
      for (int i = 0; i < kEventsEach; ++i) {
        while (queue.Push({i, p}) == rt::PushResult::kFull) std::this_thread::yield();
      }
    });
  }

  // The consumer runs while the producers push: the event is the producer's sequence
  // number, the control names the producer.
  std::vector<int> next(kProducers, 0);
  std::size_t taken = 0;
  std::size_t out_of_order = 0;
  std::size_t bad_producer = 0;
  go.store(true);
  const std::size_t total = std::size_t{kProducers} * kEventsEach;
  while (taken < total) {
    const std::size_t seen = wake.Wakes();
    bool any = false;
    while (auto event = queue.TryPop()) {
      any = true;
      ++taken;
      if (event->control < 0 || event->control >= kProducers) {
        ++bad_producer;
        continue;
      }
      int& expected = next[static_cast<std::size_t>(event->control)];
      if (event->event != expected) ++out_of_order;
      expected = event->event + 1;
    }
    if (!any && taken < total) wake.WaitBeyond(seen);
  }
  for (auto& producer : producers) producer.join();

  EXPECT_EQ(bad_producer, 0u);
  EXPECT_EQ(out_of_order, 0u);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[static_cast<std::size_t>(p)], kEventsEach);
  EXPECT_FALSE(queue.TryPop().has_value());
  EXPECT_EQ(queue.Size(), 0u);
  // Reaching here at all shows no wake was lost: the consumer sleeps whenever it finds the
  // queue empty. Pushes onto a queue with work do not wake.
  EXPECT_GE(wake.Wakes(), 1u);
  EXPECT_LE(wake.Wakes(), total);
}

TEST(EventQueueNative, WakesOnlyWhenAPushFindsTheQueueEmpty) {
  std::size_t wakes = 0;
  rt::EventQueue queue([&] { ++wakes; });
  queue.Push({1, 0});
  queue.Push({2, 0});
  queue.Push({3, 0});
  EXPECT_EQ(wakes, 1u);
  ASSERT_TRUE(queue.TryPop());
  queue.Push({4, 0});  // still not empty
  EXPECT_EQ(wakes, 1u);
  while (queue.TryPop()) {
  }
  queue.Push({5, 0});
  EXPECT_EQ(wakes, 2u);
  queue.Clear();
  queue.Push({6, 0});
  EXPECT_EQ(wakes, 3u);
  const int window = 0;
  while (queue.TryPop()) {
  }
  queue.Push({515, 0, &window});
  EXPECT_EQ(wakes, 4u);
  queue.RemoveFrom(&window);  // the window's own events go with it, leaving it empty
  queue.Push({7, 0});
  EXPECT_EQ(wakes, 5u);
}

TEST(EventQueueNative, ClearAndSizeWhileProducersPush) {
  constexpr int kProducers = 4;
  constexpr int kEventsEach = 10000;
  std::atomic<std::size_t> wakes{0};
  rt::EventQueue queue([&] { wakes.fetch_add(1); });

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEventsEach; ++i) queue.Push({i, p});
    });
  }
  std::size_t popped = 0;
  for (int round = 0; round < 200; ++round) {
    if (round % 3 == 0) queue.Clear();
    if (queue.TryPop()) ++popped;
    EXPECT_LE(queue.Size(), std::size_t{kProducers} * kEventsEach);
  }
  for (auto& producer : producers) producer.join();
  EXPECT_GE(wakes.load(), 1u);
  EXPECT_LE(wakes.load(), std::size_t{kProducers} * kEventsEach);
  queue.Clear();
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_FALSE(queue.TryPop().has_value());
}

TEST(EventQueueNative, PastItsCapacityAPushIsRefusedAndWhatIsQueuedStays) {
  rt::EventQueue queue({}, 3);
  for (rt::LONG event = 1; event <= 3; ++event)
    EXPECT_EQ(queue.Push({event, 0}), rt::PushResult::kQueued);
  EXPECT_EQ(queue.Push({4, 0}), rt::PushResult::kFull);
  EXPECT_EQ(queue.PushUnlessWaiting({5, 0}, 10), rt::PushResult::kFull);
  EXPECT_EQ(queue.Size(), 3u);
  ASSERT_EQ(queue.TryPop()->event, 1);
  EXPECT_EQ(queue.Push({6, 0}), rt::PushResult::kQueued) << "room again after a pop";
  // A window's own events fold to a few, so they are taken even when the queue is full.
  const int window = 0;
  EXPECT_EQ(queue.PushOwnUnlessWaiting({513, 0, &window}, 1), rt::PushResult::kQueued);
  EXPECT_EQ(queue.PushOwnUnlessWaiting({513, 0, &window}, 1), rt::PushResult::kFolded);
  std::vector<rt::LONG> order;
  while (auto event = queue.TryPop()) order.push_back(event->event);
  EXPECT_EQ(order, (std::vector<rt::LONG>{2, 3, 6, 513}));
  EXPECT_EQ(rt::EventQueue({}).capacity(), 10000u);
}

// A window's first event goes ahead of what waits already, in the order the windows opened,
// folds like the window's other events, is never refused for room, and wakes an empty queue.
TEST(EventQueueNative, FirstEventsLeadInTheOrderPushed) {
  std::size_t wakes = 0;
  rt::EventQueue queue([&] { ++wakes; }, 2);
  const int first_window = 0, second_window = 0;
  EXPECT_EQ(queue.PushOwnFirst({515, 0, &first_window}, 1), rt::PushResult::kQueued);
  EXPECT_EQ(wakes, 1u);
  ASSERT_EQ(queue.TryPop()->event, 515);
  queue.Push({1, 0});
  queue.Push({2, 0});
  EXPECT_EQ(queue.PushOwnFirst({515, 1, &first_window}, 1), rt::PushResult::kQueued);
  EXPECT_EQ(queue.PushOwnFirst({515, 1, &first_window}, 1), rt::PushResult::kFolded);
  EXPECT_EQ(queue.PushOwnFirst({515, 2, &second_window}, 1), rt::PushResult::kQueued);
  EXPECT_EQ(queue.PushOwnUnlessWaiting({513, 0, &first_window}, 1), rt::PushResult::kQueued);
  std::vector<std::pair<rt::LONG, rt::LONG>> order;
  while (auto event = queue.TryPop()) order.emplace_back(event->event, event->control);
  EXPECT_EQ(order, (std::vector<std::pair<rt::LONG, rt::LONG>>{
                       {515, 1}, {515, 2}, {1, 0}, {2, 0}, {513, 0}}));
  EXPECT_EQ(wakes, 2u);
  // Taken out with its window, the first event leaves the others in their order.
  queue.Push({3, 0});
  queue.PushOwnFirst({515, 3, &first_window}, 1);
  queue.PushOwnFirst({515, 4, &second_window}, 1);
  queue.RemoveFrom(&first_window);
  EXPECT_EQ(queue.TryPop()->control, 4);
  EXPECT_EQ(queue.TryPop()->event, 3);
}

// Folding pushes: how many of one kind may wait, and what counts as the same kind.
struct FoldCase {
  const char* name;
  std::size_t enough;
  std::vector<rt::QueuedEvent> pushes;  // all through PushUnlessWaiting
  std::size_t queued;
};

void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.name; }

class EventQueueFolding : public ::testing::TestWithParam<FoldCase> {};

int window_a = 0, window_b = 0;  // two windows: only their addresses count

TEST_P(EventQueueFolding, AddsOnlyUntilEnoughOfTheKindWait) {
  const FoldCase& c = GetParam();
  rt::EventQueue queue({});
  std::size_t queued = 0;
  for (const rt::QueuedEvent& event : c.pushes) {
    const rt::PushResult result = queue.PushUnlessWaiting(event, c.enough);
    EXPECT_NE(result, rt::PushResult::kFull);
    if (result == rt::PushResult::kQueued) ++queued;
  }
  EXPECT_EQ(queued, c.queued);
  EXPECT_EQ(queue.Size(), c.queued);
}

rt::QueuedEvent Report(rt::LONG event, std::intptr_t key, rt::LONG control = 0) {
  rt::QueuedEvent queued{event, control};
  queued.fold_key = key;
  return queued;
}

std::vector<rt::QueuedEvent> Times(int count, rt::QueuedEvent event) {
  return std::vector<rt::QueuedEvent>(static_cast<std::size_t>(count), event);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EventQueueFolding,
    ::testing::Values(
        FoldCase{"FewerThanEnoughAllQueue", 10, Times(3, Report(dirwatch::FileChangedEvent, 1)), 3},
        FoldCase{"AStormFoldsToEnough", 10, Times(5000, Report(dirwatch::FileChangedEvent, 1)), 10},
        FoldCase{"EnoughOne", 1, Times(4, Report(dirwatch::FileChangedEvent, 1)), 1},
        FoldCase{"EachKeyHasItsOwn",
                 2,
                 {Report(dirwatch::FileChangedEvent, 1), Report(dirwatch::FileChangedEvent, 2),
                  Report(dirwatch::FileChangedEvent, 1), Report(dirwatch::FileChangedEvent, 2),
                  Report(dirwatch::FileChangedEvent, 1), Report(dirwatch::FileChangedEvent, 2)},
                 4},
        FoldCase{"EachEventCodeHasItsOwn",
                 1,
                 {Report(dirwatch::FileChangedEvent, 1), Report(dirwatch::FileChangedEvent + 1, 1),
                  Report(dirwatch::FileChangedEvent, 1), Report(dirwatch::FileChangedEvent + 1, 1)},
                 2},
        FoldCase{"EachControlHasItsOwn", 1, {Report(1, 0, 7), Report(1, 0, 8), Report(1, 0, 7)}, 2},
        FoldCase{"EachWindowHasItsOwn",
                 1,
                 {{513, 0, &window_a}, {513, 0, &window_b}, {513, 0, &window_a}},
                 2}),
    [](const ::testing::TestParamInfo<FoldCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(EventQueueNative, AFoldedKindTakesMoreOnceItsEventsAreRead) {
  rt::EventQueue queue({});
  const rt::QueuedEvent report = Report(dirwatch::FileChangedEvent, 1);
  for (int i = 0; i < 3; ++i) queue.PushUnlessWaiting(report, 2);
  queue.Push({dirwatch::FileChangedEvent, 0});  // a plain post is not counted with the folding ones
  queue.Push({dirwatch::FileChangedEvent, 0});
  ASSERT_EQ(queue.Size(), 4u);
  ASSERT_TRUE(queue.TryPop());
  EXPECT_EQ(queue.PushUnlessWaiting(report, 2), rt::PushResult::kQueued);
  EXPECT_EQ(queue.PushUnlessWaiting(report, 2), rt::PushResult::kFolded);
  queue.Clear();
  EXPECT_EQ(queue.PushUnlessWaiting(report, 2), rt::PushResult::kQueued);
  EXPECT_EQ(queue.PushUnlessWaiting(report, 2), rt::PushResult::kQueued);
  EXPECT_EQ(queue.PushUnlessWaiting(report, 2), rt::PushResult::kFolded);

  // A closed window's own events go, and so does their count.
  const int window = 0;
  queue.PushOwnUnlessWaiting({513, 0, &window}, 1);
  EXPECT_EQ(queue.PushOwnUnlessWaiting({513, 0, &window}, 1), rt::PushResult::kFolded);
  queue.RemoveFrom(&window);
  EXPECT_EQ(queue.PushOwnUnlessWaiting({513, 0, &window}, 1), rt::PushResult::kQueued);
}

TEST(EventQueueNative, FoldingProducersNeverLetMoreThanEnoughWait) {
  constexpr int kProducers = 4;
  constexpr int kReportsEach = 20000;
  constexpr std::size_t kEnough = 10;
  rt::EventQueue queue({});
  std::atomic<int> done{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < kReportsEach; ++i)
        queue.PushUnlessWaiting(Report(dirwatch::FileChangedEvent, 1), kEnough);
      ++done;
    });
  }
  std::size_t most = 0, taken = 0;
  while (done.load() < kProducers) {
    most = std::max(most, queue.Size());
    if (queue.TryPop()) ++taken;
  }
  for (auto& producer : producers) producer.join();
  most = std::max(most, queue.Size());
  EXPECT_LE(most, kEnough);
  EXPECT_LE(taken + queue.Size(), std::size_t{kProducers} * kReportsEach);
}

TEST(EventQueueNative, WithoutWakeCallbackPushStillQueues) {
  rt::EventQueue queue({});
  queue.Push({dirwatch::FileChangedEvent, 0});
  queue.Push({513, 0});
  auto first = queue.TryPop();
  auto second = queue.TryPop();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->event, dirwatch::FileChangedEvent);
  EXPECT_EQ(second->event, 513);
  EXPECT_FALSE(queue.TryPop().has_value());
}

}  // namespace
