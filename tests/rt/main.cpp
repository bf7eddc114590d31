#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "failure.h"
#include "file_changed_event.h"
#include "rt/program.h"
#include "rt/threads.h"
#include "rt/window.h"
#include "test_support/import_patch.h"
#include "win32/unique_handle.h"

namespace {

// Child runs whose main body returns while other threads still use the runtime: the process
// must end all the same, with code 0 (see threads_test.cpp).
constexpr int kNumberTakers = 8;
constexpr int kPosters = 2;
std::atomic<int> started{0};
std::atomic<bool> end_now{false};

// Takes a number, and gives it back by ending just as the main body returns.
DWORD WINAPI TakeANumberThenEnd(void* /*unused*/) {
  rt::ThreadNumber();
  ++started;
  while (!end_now) YieldProcessor();
  return 0;
}

// Posts to thread 1 for as long as the process lives.
DWORD WINAPI PostToTheFirstThread(void* /*unused*/) {
  ++started;
  for (;;) rt::Post(dirwatch::FileChangedEvent, 0, 1);
}

LPTHREAD_START_ROUTINE worker = nullptr;
int workers = 0;

// The main body: starts the workers, waits until each has begun, and returns.
void StartWorkersAndReturn() {
  for (int i = 0; i < workers; ++i) {
    const win32::UniqueKernelHandle thread(CreateThread(nullptr, 0, worker, nullptr, 0, nullptr));
    if (!thread) ExitProcess(4);
  }
  while (started < workers) Sleep(0);
  end_now = true;
}

int EndWhileThreadsWork(LPTHREAD_START_ROUTINE routine, int count) {
  worker = routine;
  workers = count;
  return rt::Run({}, StartWorkersAndReturn);
}

HANDLE WINAPI CreateEventFails(SECURITY_ATTRIBUTES*, BOOL, BOOL, const char*) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

BOOL WINAPI FlsSetValueFails(DWORD, void*) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  // A child run that binds a definition the program does not have: the runtime must say
  // so and end the process (see failure_test.cpp).
  if (argc == 2 && std::strcmp(argv[1], "--bind-missing-window") == 0) {
    rt::Window* window = nullptr;
    rt::BindWindow(&window, "NOSUCHWINDOW", "$WINDOW", 0);
    return 0;
  }
  // A child run whose failing call left no error code (GDI calls set none).
  if (argc == 2 && std::strcmp(argv[1], "--fail-without-error") == 0) {
    SetLastError(ERROR_SUCCESS);
    rt::detail::FailCall("GetTextMetricsA");
  }
  // A child run whose first thread cannot have its entry made: the runtime must say why,
  // though telling it asks for the thread's number again (see failure_test.cpp).
  if (argc == 2 && std::strcmp(argv[1], "--thread-without-event") == 0) {
    const test::ImportPatch patch("CreateEventA", reinterpret_cast<const void*>(&CreateEventFails));
    if (!patch.found()) return 5;
    rt::ThreadNumber();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--thread-without-end-callback") == 0) {
    const test::ImportPatch patch("FlsSetValue", reinterpret_cast<const void*>(&FlsSetValueFails));
    if (!patch.found()) return 5;
    rt::ThreadNumber();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--end-while-threads-end") == 0)
    return EndWhileThreadsWork(TakeANumberThenEnd, kNumberTakers);
  if (argc == 2 && std::strcmp(argv[1], "--end-while-threads-post") == 0)
    return EndWhileThreadsWork(PostToTheFirstThread, kPosters);
  // The test runner's thread is the program's first runtime thread, as under rt::Run.
  rt::ThreadNumber();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
