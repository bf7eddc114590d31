// The watched directory misbehaving under a running dirwatch.exe. Under Wine a removed
// directory gives no report and its notification then stays silent; whatever the system
// does, the program must not crash, spin, or flood boxes, and Close must still end it.
#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "test_support/dirwatch_run.h"
#include "win32/unique_handle.h"
#include "windriver/windriver.h"

namespace dirwatch_test {
namespace {

// Makes up to count size changes in a file of path; the number that succeeded.
int ChangeSizes(const std::string& file, int count) {
  win32::UniqueFile handle = windriver::OpenForAppend(file);
  if (!handle) return 0;
  int made = 0;
  for (int i = 0; i < count; ++i) {
    if (windriver::Append(handle.get())) ++made;
    Sleep(20);
  }
  return made;
}

struct Misbehaviour {
  const char* name;
  // Does it to c:\mydownloads; the number of size changes it made that could be reported.
  int (*act)();
};

void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) { *out << misbehaviour.name; }

int RemoveIt() {
  EXPECT_TRUE(RemoveTree(kWatched));
  return 0;
}

int RemoveAndRecreate() {
  EXPECT_TRUE(RemoveTree(kWatched));
  EXPECT_TRUE(CreateDirectoryA(kWatched, nullptr));
  return ChangeSizes(std::string(kWatched) + "\\new.txt", 10);
}

int ReplaceByAFile() {
  EXPECT_TRUE(RemoveTree(kWatched));
  return ChangeSizes(kWatched, 10);
}

int RemoveThroughWindowsCalls() {
  // The directory is emptied and removed with the program's notification still open.
  const int made = ChangeSizes(std::string(kWatched) + "\\gone.txt", 3);
  DeleteFileA((std::string(kWatched) + "\\gone.txt").c_str());
  RemoveDirectoryA(kWatched);
  return made + ChangeSizes(std::string(kWatched) + "\\after.txt", 3);
}

const Misbehaviour kMisbehaviours[] = {
    {"removed", &RemoveIt},
    {"removed and made anew", &RemoveAndRecreate},
    {"replaced by a file", &ReplaceByAFile},
    {"removed through Windows calls", &RemoveThroughWindowsCalls},
};

class DirwatchFileSystem : public DirwatchRun, public testing::WithParamInterface<Misbehaviour> {};

TEST_P(DirwatchFileSystem, NoCrashNoSpinBoundedBoxesAndCloseExitsZero) {
  // One change first, so the notifier is known to watch.
  const int before = ChangeSizes(std::string(kWatched) + "\\first.txt", 1);
  ASSERT_EQ(before, 1);
  int boxes = CloseBoxesUntilQuiet(1500, 20000);
  ASSERT_GE(boxes, 1) << "the watching program showed nothing for a change";

  const int changes = GetParam().act();
  boxes += CloseBoxesUntilQuiet(1500, 20000);
  ASSERT_TRUE(program_->Running()) << "dirwatch ended after the directory was " << GetParam().name;

  // Idle now: well below a tenth of one processor over 2 s.
  const std::uint64_t cpu_before = windriver::CpuTime(program_->handle());
  const ULONGLONG start = GetTickCount64();
  Sleep(2000);
  const std::uint64_t cpu = windriver::CpuTime(program_->handle()) - cpu_before;
  const std::uint64_t elapsed = (GetTickCount64() - start) * 10000;  // in 100 ns
  std::printf("%s: %d changes after, %d boxes in all, cpu %.1f%% of one core\n", GetParam().name,
              changes, boxes, 100.0 * static_cast<double>(cpu) / static_cast<double>(elapsed));
  EXPECT_LT(cpu * 10, elapsed) << "busy while nothing changes";

  EXPECT_LE(boxes, before + changes) << "more boxes than changes";
  EXPECT_TRUE(windriver::Answers(window_));
  boxes += CloseBoxesUntilQuiet(500, 20000);
  CloseAndExpectExitZero();
}

INSTANTIATE_TEST_SUITE_P(Watched, DirwatchFileSystem, testing::ValuesIn(kMisbehaviours),
                         [](const testing::TestParamInfo<Misbehaviour>& param_info) {
                           std::string name;
                           for (const char* c = param_info.param.name; *c != '\0'; ++c) {
                             if (*c != ' ') name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace dirwatch_test
