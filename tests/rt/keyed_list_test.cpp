// Keyed lists: one buffer, one current entry, the error code after each operation.
#include <gtest/gtest.h>

#include "rt/keyed_list.h"

namespace {

// Like the notifier's list of hooked windows.
struct Hooked {
  rt::LONG hwnd;
  rt::LONG message;
  rt::LONG event;
};

using List = rt::KeyedList<Hooked, &Hooked::hwnd>;

void Add(List& list, rt::LONG hwnd, rt::LONG message) {
  list.buffer = {hwnd, message, 2184};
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
