#pragma once
// What a test measures of a process besides its windows: handles, threads, processor time.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace windriver {

// The handles the calling process holds. Where GetProcessHandleCount answers 0 (Wine), the
// valid handle values are counted instead, up to a run of 1024 free values past the last
// valid one: handles are handed out lowest free first, so only a handle kept while more than
// a thousand below it were closed could lie beyond.
DWORD OwnHandleCount();

// The threads of process process_id, from a Toolhelp32 snapshot.
std::size_t ThreadCount(DWORD process_id);

// Processor time, kernel plus user, in 100 ns units.
std::uint64_t CpuTime(HANDLE process);

struct ThreadTime {
  DWORD thread_id = 0;
  std::uint64_t cpu = 0;  // kernel plus user, in 100 ns units
};
// Each thread of process_id that can be opened, with its processor time so far.
std::vector<ThreadTime> ThreadCpuTimes(DWORD process_id);

}  // namespace windriver
