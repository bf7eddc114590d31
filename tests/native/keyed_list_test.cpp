// The keyed list checked against a plain model through long runs of adds, gets and
// deletes, so that the sanitizers see every path through its index and entry list.
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/keyed_list.h"

namespace {

struct Entry {
  std::int32_t key;
  std::int32_t serial;  // which add made the entry
  std::int64_t payload;
};

using List = rt::KeyedList<Entry, &Entry::key>;

TEST(KeyedListNative, RandomOperationsMatchAModel) {
  List list;
  // Per key, the serials of its entries in the order they were added.
  std::map<std::int32_t, std::vector<std::int32_t>> model;
  std::size_t size = 0;
  std::mt19937 random(20240101);
  std::uniform_int_distribution<std::int32_t> key_of(0, 63);
  std::uniform_int_distribution<int> operation(0, 9);
  std::int32_t serial = 0;
  bool has_current = false;
  std::int32_t current_key = 0;
  std::int32_t current_serial = 0;

  for (int step = 0; step < 50000; ++step) {
    const std::int32_t key = key_of(random);
    const int op = operation(random);
    if (op < 4) {  // add
      list.buffer = Entry{key, ++serial, std::int64_t{serial} * 7};
      list.Add();
      ASSERT_EQ(rt::ErrorCode(), rt::kNoError);
      model[key].push_back(serial);
      ++size;
      has_current = true;
      current_key = key;
      current_serial = serial;
    } else if (op < 7) {  // get
      const Entry before = list.buffer;
      list.buffer.key = key;
      list.Get();
      const auto found = model.find(key);
      if (found == model.end() || found->second.empty()) {
        ASSERT_NE(rt::ErrorCode(), rt::kNoError) << "step " << step;
        EXPECT_EQ(list.buffer.serial, before.serial) << "a failed get leaves the buffer";
      } else {
        ASSERT_EQ(rt::ErrorCode(), rt::kNoError) << "step " << step;
        // A key added twice: the entry added first that is still in the list.
        ASSERT_EQ(list.buffer.serial, found->second.front()) << "step " << step;
        ASSERT_EQ(list.buffer.payload, std::int64_t{list.buffer.serial} * 7);
        has_current = true;
        current_key = key;
        current_serial = list.buffer.serial;
      }
    } else if (op < 9) {  // get, then delete what it found
      list.buffer.key = key;
      list.Get();
      if (rt::ErrorCode() != rt::kNoError) continue;
      list.DeleteCurrent();
      ASSERT_EQ(rt::ErrorCode(), rt::kNoError);
      auto& serials = model[key];
      serials.erase(serials.begin());
      --size;
      has_current = false;
    } else {  // delete whatever is current
      list.DeleteCurrent();
      if (!has_current) {
        ASSERT_EQ(rt::ErrorCode(), rt::kNoCurrentRecord);
        continue;
      }
      ASSERT_EQ(rt::ErrorCode(), rt::kNoError);
      auto& serials = model[current_key];
      std::erase(serials, current_serial);
      --size;
      has_current = false;
    }
    ASSERT_EQ(list.Records(), size) << "step " << step;
  }

  list.Free();
  EXPECT_EQ(list.Records(), 0u);
  list.DeleteCurrent();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoCurrentRecord) << "Free leaves no current entry";
  list.buffer.key = 1;
  list.Get();
  EXPECT_NE(rt::ErrorCode(), rt::kNoError);

  // Usable again after Free.
  list.buffer = Entry{5, 1, 1};
  list.Add();
  list.buffer = Entry{5, 0, 0};
  list.Get();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
  EXPECT_EQ(list.buffer.serial, 1);
}

TEST(KeyedListNative, DeleteAfterFailedGetRemovesThePreviousCurrent) {
  List list;
  list.buffer = Entry{1, 1, 0};
  list.Add();
  list.buffer = Entry{2, 2, 0};
  list.Add();
  list.buffer.key = 99;
  list.Get();
  ASSERT_NE(rt::ErrorCode(), rt::kNoError);
  list.DeleteCurrent();  // the entry of key 2, current since its add
  EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
  list.buffer.key = 2;
  list.Get();
  EXPECT_NE(rt::ErrorCode(), rt::kNoError);
  list.buffer.key = 1;
  list.Get();
  EXPECT_EQ(rt::ErrorCode(), rt::kNoError);
}

TEST(KeyedListNative, FreeOfAManyEntryListReleasesEverything) {
  List list;
  for (std::int32_t i = 0; i < 100000; ++i) {
    list.buffer = Entry{i % 1000, i, i};
    list.Add();
  }
  EXPECT_EQ(list.Records(), 100000u);
  list.Free();  // LeakSanitizer checks at exit that nothing stayed behind
  EXPECT_EQ(list.Records(), 0u);
}

}  // namespace
