// Keyed lists: one buffer, one current entry, the error code after each operation.
#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

#include "file_changed_event.h"
#include "rt/keyed_list.h"

// A key that counts how often the list compares it: the work of one operation, the same
// on any machine however loaded.
struct CountedKey {
  rt::LONG value;
  static inline int comparisons = 0;
  friend bool operator==(CountedKey a, CountedKey b) {
    ++comparisons;
    return a.value == b.value;
  }
};

template <>
struct std::hash<CountedKey> {
  std::size_t operator()(CountedKey key) const noexcept { return std::hash<rt::LONG>{}(key.value); }
};

namespace {

// Like the notifier's list of hooked windows.
struct Hooked {
  rt::LONG hwnd;
  rt::LONG message;
  rt::LONG event;
};

using List = rt::KeyedList<Hooked, &Hooked::hwnd>;

void Add(List& list, rt::LONG hwnd, rt::LONG message) {
  list.buffer = {hwnd, message, dirwatch::FileChangedEvent};
  list.Add();
}

bool Get(List& list, rt::LONG hwnd) {
  list.buffer.hwnd = hwnd;
  list.Get();
  return rt::ErrorCode() == rt::kNoError;
}

TEST(KeyedList, GetFillsTheBufferOrLeavesItAlone) {
  List list;
  Add(list, 10, 100);
  Add(list, 20, 200);
  EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
  ASSERT_TRUE(Get(list, 10));
  EXPECT_EQ(list.buffer.message, 100);

  list.buffer = {30, 7, 8};
  list.Get();
  EXPECT_EQ(rt::ErrorCode(), rt::kRecordNotFound);
  EXPECT_EQ(list.buffer.message, 7) << "a miss leaves the buffer as it was";
  EXPECT_EQ(list.buffer.event, 8);
}

TEST(KeyedList, AMissKeepsTheCurrentEntry) {
  List list;
  Add(list, 10, 100);
  Add(list, 20, 200);
  ASSERT_TRUE(Get(list, 10));
  EXPECT_FALSE(Get(list, 99));
  list.DeleteCurrent();  // still entry 10
  EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
  EXPECT_FALSE(Get(list, 10));
  EXPECT_TRUE(Get(list, 20));
  EXPECT_EQ(list.Records(), 1u);
}

TEST(KeyedList, DeleteNeedsACurrentEntry) {
  List list;
  list.DeleteCurrent();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoCurrentRecord);
  Add(list, 10, 100);  // the added entry is current
  list.DeleteCurrent();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
  EXPECT_EQ(list.Records(), 0u);
  list.DeleteCurrent();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoCurrentRecord);
}

TEST(KeyedList, DuplicateKeysGetTheEarliestStillInTheList) {
  List list;
  Add(list, 10, 1);
  Add(list, 20, 0);
  Add(list, 10, 2);
  Add(list, 10, 3);
  ASSERT_TRUE(Get(list, 10));
  EXPECT_EQ(list.buffer.message, 1);
  list.DeleteCurrent();
  ASSERT_TRUE(Get(list, 10));
  EXPECT_EQ(list.buffer.message, 2);
  list.DeleteCurrent();
  Add(list, 10, 4);
  ASSERT_TRUE(Get(list, 10));
  EXPECT_EQ(list.buffer.message, 3);
}

struct Counted {
  CountedKey key;
  rt::LONG serial;  // which add made the entry
};

// One key held many times behind many other entries: a get, and a delete of what it found,
// each look at a handful of keys, however often the key repeats.
TEST(KeyedList, RepeatedKeysCostNoMoreThanAUniqueOne) {
  constexpr int kMostComparisons = 4;
  struct Case {
    int others;
    int repeats;
  };
  for (const Case c : {Case{0, 1}, Case{100000, 1}, Case{100000, 10}, Case{100000, 1000}}) {
    SCOPED_TRACE(testing::Message() << c.others << " others, key held " << c.repeats << " times");
    rt::KeyedList<Counted, &Counted::key> list;
    rt::LONG serial = 0;
    for (int i = 0; i < c.others; ++i) {
      list.buffer = {{i + 1}, ++serial};
      list.Add();
    }
    rt::LONG first = 0;
    for (int i = 0; i < c.repeats; ++i) {
      list.buffer = {{-1}, ++serial};
      list.Add();
      if (first == 0) first = serial;
      list.buffer = {{-2 - i}, ++serial};  // another key between each repeat
      list.Add();
    }

    list.buffer.key = {-1};
    CountedKey::comparisons = 0;
    list.Get();
    EXPECT_LE(CountedKey::comparisons, kMostComparisons) << "get";
    ASSERT_EQ(rt::ErrorCode(), rt::kNoError);
    EXPECT_EQ(list.buffer.serial, first) << "the entry added first";

    CountedKey::comparisons = 0;
    list.DeleteCurrent();
    EXPECT_LE(CountedKey::comparisons, kMostComparisons) << "delete";
    ASSERT_EQ(rt::ErrorCode(), rt::kNoError);

    list.buffer.key = {-1};
    list.Get();
    if (c.repeats == 1) {
      EXPECT_EQ(rt::ErrorCode(), rt::kRecordNotFound);
    } else {
      ASSERT_EQ(rt::ErrorCode(), rt::kNoError);
      EXPECT_EQ(list.buffer.serial, first + 2) << "the next one added";
    }
  }
}

TEST(KeyedList, FreeRemovesEverythingAndTheListIsUsableAgain) {
  List list;
  for (rt::LONG i = 0; i < 1000; ++i) Add(list, i, i);
  list.Free();
  EXPECT_EQ(list.Records(), 0u);
  EXPECT_FALSE(Get(list, 5));
  list.DeleteCurrent();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoCurrentRecord);
  Add(list, 5, 50);
  EXPECT_TRUE(Get(list, 5));
  EXPECT_EQ(list.buffer.message, 50);
}

TEST(KeyedList, EntriesAreCopiesOfTheBuffer) {
  List list;
  Add(list, 10, 100);
  list.buffer.message = 999;  // changing the buffer changes no entry
  ASSERT_TRUE(Get(list, 10));
  EXPECT_EQ(list.buffer.message, 100);
}

}  // namespace
