// The workers on their own threads, alone, together, and against a lock the test holds.
#include <gtest/gtest.h>

#include <windows.h>

#include "globals.h"
#include "globals_fixture.h"
#include "win32/unique_handle.h"
#include "workers.h"

namespace {

using racetest::DoneFlag;
using racetest::ProtectFlag;
using racetest::ValueSum;

// Joining a worker that should end: a hang turns into a failure.
constexpr DWORD kEndTimeoutMs = 30000;

struct Worker {
  const char* name;
  LPTHREAD_START_ROUTINE routine;
  rt::LONG expected_sum;
  rt::LONG code;
};
constexpr Worker kWorkers[] = {{"Thread10", racetest::Thread10, 30, 10},
                               {"Thread20", racetest::Thread20, 50, 20}};

// A worker thread; the owner makes sure it has ended before the handle goes.
class WorkerThread {
 public:
  explicit WorkerThread(LPTHREAD_START_ROUTINE routine)
      : handle_(CreateThread(nullptr, 256, routine, nullptr, 0, nullptr)) {}
  bool Started() const { return static_cast<bool>(handle_); }
  bool Ended(DWORD timeout_ms) const { return WaitForSingleObject(handle_.get(), timeout_ms) == 0; }

 private:
  win32::UniqueKernelHandle handle_;
};

class Workers : public RaceGlobals {};

TEST_F(Workers, AloneFindsNoWrongSum) {
  for (const Worker& worker : kWorkers) {
    for (rt::BYTE protect : {rt::BYTE{0}, rt::BYTE{1}}) {
      SCOPED_TRACE(testing::Message() << worker.name << ", ProtectFlag " << int{protect});
      DoneFlag = 0;
      ProtectFlag = protect;
      WorkerThread thread(worker.routine);
      ASSERT_TRUE(thread.Started());
      Sleep(300);  // many thousands of cycles
      EXPECT_EQ(DoneFlag.load(), 0);
      EXPECT_FALSE(thread.Ended(0));
      EXPECT_EQ(ValueSum.load(), worker.expected_sum);

      DoneFlag = worker.code;
      ASSERT_TRUE(thread.Ended(kEndTimeoutMs));
    }
  }
}

TEST_F(Workers, ProtectedTogetherNeverFindAWrongSum) {
  ProtectFlag = 1;
  WorkerThread thread10(racetest::Thread10);
  WorkerThread thread20(racetest::Thread20);
  ASSERT_TRUE(thread10.Started() && thread20.Started());
  Sleep(500);
  EXPECT_EQ(DoneFlag.load(), 0);
  EXPECT_FALSE(thread10.Ended(0));
  EXPECT_FALSE(thread20.Ended(0));

  // Stopped from outside, each ends after the cycle it is in.
  DoneFlag = 10;
  EXPECT_TRUE(thread10.Ended(kEndTimeoutMs));
  EXPECT_TRUE(thread20.Ended(kEndTimeoutMs));
  EXPECT_EQ(DoneFlag.load(), 10);
}

TEST_F(Workers, UnprotectedTogetherBothEndAndOneIsNamed) {
  WorkerThread thread10(racetest::Thread10);
  WorkerThread thread20(racetest::Thread20);
  ASSERT_TRUE(thread10.Started() && thread20.Started());
  const bool ended10 = thread10.Ended(kEndTimeoutMs);
  const bool ended20 = thread20.Ended(kEndTimeoutMs);
  if (!ended10 || !ended20) DoneFlag = 10;  // let them go before the lock is deleted
  ASSERT_TRUE(ended10 && ended20) << "the workers did not end by themselves";
  EXPECT_TRUE(DoneFlag == 10 || DoneFlag == 20) << "DoneFlag " << DoneFlag;
}

TEST_F(Workers, WaitForTheLockBeforeWritingWhenProtected) {
  ProtectFlag = 1;
  EnterCriticalSection(&racetest::CritSection);
  WorkerThread thread(racetest::Thread10);
  ASSERT_TRUE(thread.Started());
  Sleep(200);
  EXPECT_EQ(racetest::ValueA.load(), 0) << "wrote without holding CritSection";
  EXPECT_EQ(ValueSum.load(), 0);
  LeaveCriticalSection(&racetest::CritSection);

  DoneFlag = 10;
  ASSERT_TRUE(thread.Ended(kEndTimeoutMs));
  EXPECT_EQ(ValueSum.load(), 30);
}

TEST_F(Workers, ADoneFlagSetBeforeTheStartEndsAfterOneWholeCycle) {
  for (rt::BYTE protect : {rt::BYTE{0}, rt::BYTE{1}}) {
    SCOPED_TRACE(testing::Message() << "ProtectFlag " << int{protect});
    ProtectFlag = protect;
    ValueSum = 0;
    DoneFlag = 20;  // the other worker's code: Thread10 leaves it
    WorkerThread thread(racetest::Thread10);
    ASSERT_TRUE(thread.Ended(kEndTimeoutMs));
    EXPECT_EQ(ValueSum.load(), 30) << "the first cycle always runs";
    EXPECT_EQ(DoneFlag.load(), 20);
    // The worker left CritSection before it ended.
    ASSERT_TRUE(TryEnterCriticalSection(&racetest::CritSection));
    LeaveCriticalSection(&racetest::CritSection);
  }
}

// The benchmark's seam: a worker counts each cycle into its own counter, none into the other's.
TEST_F(Workers, CountEachCycleIntoTheirOwnCounter) {
  for (const Worker& worker : kWorkers) {
    SCOPED_TRACE(worker.name);
    racetest::CycleCounter thread10_count{0}, thread20_count{0};
    racetest::thread10_cycles = &thread10_count;
    racetest::thread20_cycles = &thread20_count;
    DoneFlag = 99;  // one cycle, then the end
    WorkerThread thread(worker.routine);
    const bool ended = thread.Ended(kEndTimeoutMs);
    racetest::thread10_cycles = nullptr;
    racetest::thread20_cycles = nullptr;
    ASSERT_TRUE(ended);
    EXPECT_EQ(thread10_count.load(), worker.code == 10 ? 1u : 0u);
    EXPECT_EQ(thread20_count.load(), worker.code == 20 ? 1u : 0u);
  }
}

}  // namespace
