#include "race_test.h"

#include <cstddef>
#include <string>

#include "globals.h"
#include "rt/rt.h"
#include "win32/error_text.h"
#include "workers.h"

namespace racetest {

namespace {

// The two handles side by side, as the wait takes them: a two-element handle array.
struct ThreadHandlesRecord {
  HANDLE HTHREAD10;
  HANDLE HTHREAD20;
};
static_assert(sizeof(ThreadHandlesRecord) == 2 * sizeof(HANDLE) &&
              offsetof(ThreadHandlesRecord, HTHREAD20) == sizeof(HANDLE));

// The stack size is the stack's first commitment, which the system rounds up to a page; the
// workers need hardly any stack, so any size serves.
constexpr SIZE_T kWorkerStackSize = 256;
// 1 holds neither of the system's creation flags, CREATE_SUSPENDED (4) and
// STACK_SIZE_PARAM_IS_A_RESERVATION: it asks for nothing, and each worker runs at once.
constexpr DWORD kWorkerCreationFlags = 1;
static_assert((kWorkerCreationFlags & (CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION)) == 0);

constexpr const char* kQuestion =
    "Protect global variables with a critical Section?|Warning - with critical sections the "
    "program will not mess up so it will run forever.";

void ReportCreationFailure(const char* worker, DWORD error) {
  rt::Message(std::string(worker) + " could not be created|" + win32::ErrorText(error));
}

}  // namespace

const char* ResultText(rt::LONG done_flag) {
  if (done_flag == 10) return "Thread10 messed up first";
  if (done_flag == 20) return "Thread20 messed up first";
  return "DoneFlag Value doesnt make any sense";
}

void RunRaceTest() {
  ThreadHandlesRecord ThreadHandles;
  DWORD ThreadId10 = 0;
  DWORD ThreadId20 = 0;
  rt::Clear(ThreadHandles);

  const rt::LONG answer =
      rt::Message(kQuestion, "Thread Test", rt::ICON::Question, rt::BUTTON::Yes + rt::BUTTON::No);
  ProtectFlag.store(answer == rt::BUTTON::Yes ? 1 : 0, std::memory_order_relaxed);

  ThreadHandles.HTHREAD10 =
      CreateThread(nullptr, kWorkerStackSize, Thread10, nullptr, kWorkerCreationFlags, &ThreadId10);
  if (ThreadHandles.HTHREAD10 == nullptr) {
    ReportCreationFailure("Thread10", GetLastError());
    return;
  }
  ThreadHandles.HTHREAD20 =
      CreateThread(nullptr, kWorkerStackSize, Thread20, nullptr, kWorkerCreationFlags, &ThreadId20);
  if (ThreadHandles.HTHREAD20 == nullptr) {
    const DWORD error = GetLastError();
    // Alone, Thread10 never finds a wrong sum; its own code in DoneFlag ends it after its
    // cycle, and so its use of CritSection, before the caller deletes the lock.
    DoneFlag.store(10, std::memory_order_relaxed);
    WaitForSingleObject(ThreadHandles.HTHREAD10, INFINITE);
    CloseHandle(ThreadHandles.HTHREAD10);
    ReportCreationFailure("Thread20", error);
    return;
  }

  WaitForMultipleObjects(2, &ThreadHandles.HTHREAD10, TRUE, INFINITE);

  rt::Message("Both threads ended");
  rt::Message(ResultText(DoneFlag.load(std::memory_order_relaxed)));

  CloseHandle(ThreadHandles.HTHREAD10);
  CloseHandle(ThreadHandles.HTHREAD20);
}

}  // namespace racetest
