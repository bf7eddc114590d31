// Handle, thread and processor-time counts of this process, and the file helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace {

// The calling thread's processor time so far, in 100-ns units, as the system counts it.
ULONGLONG OwnThreadCpu() {
  FILETIME created{}, ended{}, kernel{}, user{};
  // A failed query looks like no time yet, so the spinner below would go on until the deadline.
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  // A FILETIME holds two 32-bit halves: high 1 and low 5 make 4294967301.
  const auto ticks = [](FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

TEST(ProcessStats, HandleCountFollowsHandlesOpenedAndClosed) {
  // The process already holds handles of its own, so the checks compare with this count, not with
  // fixed numbers.
  const DWORD before = windriver::OwnHandleCount();
  ASSERT_GT(before, 0u);
  {
    const win32::UniqueKernelHandle first(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const win32::UniqueKernelHandle second(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(windriver::OwnHandleCount(), before + 2);
  }
  EXPECT_EQ(windriver::OwnHandleCount(), before);
}

TEST(ProcessStats, HandleCountSeesAHandleBehindTheFreedOnesBelowIt) {
  const DWORD before = windriver::OwnHandleCount();
  std::vector<win32::UniqueKernelHandle> below;
  below.reserve(600);
  for (int i = 0; i < 600; ++i) below.emplace_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // Opened after the 600 others, this one stays open when they are closed. A count that stopped at
  // the freed handles would miss it.
  const win32::UniqueKernelHandle kept(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(kept);
  EXPECT_EQ(windriver::OwnHandleCount(), before + 601);
  below.clear();
  EXPECT_EQ(windriver::OwnHandleCount(), before + 1);
}

TEST(ProcessStats, ThreadsAreCountedAndTheirTimesRead) {
  const DWORD self = GetCurrentProcessId();
  const std::size_t before = windriver::ThreadCount(self);
  ASSERT_GE(before, 1u);

  std::atomic<bool> stop{false};
  std::atomic<bool> counted{false};
  std::atomic<DWORD> spinner_id{0};
  // The spinner spins until the system has counted some processor time of its own, which on a
  // busy machine can take far longer than it would alone, then stays idle until the end.
  std::thread spinner([&] {
    // Stored before counted is set, so the id is valid once the test sees counted as true.
    spinner_id.store(GetCurrentThreadId());
    // Checking stop here as well lets the test end the spinner when no time is ever counted.
    while (!stop.load() && OwnThreadCpu() == 0) {
    }
    counted.store(true);
    while (!stop.load()) Sleep(1);
  });
  const ULONGLONG until = GetTickCount64() + 20000;
  while (!counted.load() && GetTickCount64() < until) Sleep(1);
  if (!counted.load()) {
    stop.store(true);
    // A std::thread destroyed while still joinable ends the whole program, so the join must come
    // before FAIL returns.
    spinner.join();
    FAIL() << "20 s of spinning, and the system counted no processor time of the thread";
  }
  // The spinner is idle but still alive, so it must appear both in the count and in the list of
  // times.
  EXPECT_EQ(windriver::ThreadCount(self), before + 1);
  const auto times = windriver::ThreadCpuTimes(self);
  const auto spun = std::find_if(
      times.begin(), times.end(),
      [&](const windriver::ThreadTime& time) { return time.thread_id == spinner_id.load(); });
  ASSERT_NE(spun, times.end());
  EXPECT_GT(spun->cpu, 0u)
      << "windriver reads no processor time for a thread the system counted some for";
  // The process total includes this thread and is read after the thread's own time, so it cannot
  // be smaller.
  EXPECT_GE(windriver::CpuTime(GetCurrentProcess()), spun->cpu);
  stop.store(true);
  spinner.join();
}

TEST(ProcessStats, CpuTimeOfNoProcessFails) {
  EXPECT_THROW(windriver::CpuTime(nullptr), windriver::Error);
}

TEST(Files, AppendToGrowsTheFileAndFailsWhereItCannotWrite) {
  const windriver::TempDir dir("windriver-files");
  const std::string file = dir.File("grows.txt");
  windriver::AppendTo(file);
  windriver::AppendTo(file);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
  // Two equal appends make 16 bytes, 8 for each; the 5 written through the open handle below bring
  // it to 21.
  EXPECT_EQ(data.nFileSizeLow, 16u);

  const win32::UniqueFile open = windriver::OpenForAppend(file);
  ASSERT_TRUE(open);
  EXPECT_TRUE(windriver::Append(open.get(), 5));
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 21u);

  // The folder "missing" was not created, so the file cannot be opened: AppendTo throws, while
  // OpenForAppend reports it with an empty handle.
  EXPECT_THROW(windriver::AppendTo(dir.File("missing\\file.txt")), windriver::Error);
  EXPECT_FALSE(windriver::OpenForAppend(dir.File("missing\\file.txt")));
}

TEST(Files, TempDirIsRemovedWithWhatItHolds) {
  std::string path;
  {
    const windriver::TempDir dir;
    // Copied out, because the check after the block needs the path when dir is gone.
    path = dir.path();
    // Windows does not remove a folder that still holds files, so the clean-up has to delete this
    // one first.
    windriver::AppendTo(dir.File("left.txt"));
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
