#include "windriver/process_stats.h"

#include <tlhelp32.h>

#include <cstdint>
#include <vector>

#include "win32/unique_handle.h"
#include "windriver/error.h"

namespace windriver {

namespace {

std::uint64_t Ticks(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Calls visit with each thread entry of process_id.
template <typename Visit>
void ForEachThread(DWORD process_id, Visit visit) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) FailCall("CreateToolhelp32Snapshot");
  const win32::UniqueSnapshot owned(snapshot);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process_id) visit(entry);
  }
}

}  // namespace

DWORD OwnHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
  // Handle values are multiples of 4, handed out from the lowest free one, so a process's
  // handles lie close together from 4 up and a new one is never far past the last: the
  // count ends after a long run of free values. Each value asked is a trip to the system.
  constexpr std::uintptr_t kStep = 4;
  constexpr std::uintptr_t kFreeRun = 1024;  // free values in a row that end the count
  count = 0;
  std::uintptr_t last_valid = 0;
  for (std::uintptr_t value = kStep; value - last_valid <= kFreeRun * kStep; value += kStep) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      last_valid = value;
    }
  }
  return count;
}

std::size_t ThreadCount(DWORD process_id) {
  std::size_t count = 0;
  ForEachThread(process_id, [&](const THREADENTRY32&) { ++count; });
  return count;
}

std::uint64_t CpuTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) FailCall("GetProcessTimes");
  return Ticks(kernel) + Ticks(user);
}

std::vector<ThreadTime> ThreadCpuTimes(DWORD process_id) {
  std::vector<ThreadTime> times;
  ForEachThread(process_id, [&](const THREADENTRY32& entry) {
    // A thread that ended since the snapshot cannot be opened; it has no time to report.
    const win32::UniqueKernelHandle thread(
        OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
    if (!thread) return;
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(thread.get(), &created, &exited, &kernel, &user)) {
      times.push_back({entry.th32ThreadID, Ticks(kernel) + Ticks(user)});
    }
  });
  return times;
}

}  // namespace windriver
