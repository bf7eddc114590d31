// The event queue under concurrent producers and one consumer, as rt uses it: any thread
// posts, the owning thread takes the events out after each wake.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "event_queue.h"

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
      for (int i = 0; i < kEventsEach; ++i) queue.Push({i, p});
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

TEST(EventQueueNative, WithoutWakeCallbackPushStillQueues) {
  rt::EventQueue queue({});
  queue.Push({2184, 0});
  queue.Push({513, 0});
  auto first = queue.TryPop();
  auto second = queue.TryPop();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->event, 2184);
  EXPECT_EQ(second->event, 513);
  EXPECT_FALSE(queue.TryPop().has_value());
}

}  // namespace
