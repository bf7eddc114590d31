// Thread numbers and posting. A thread's number is taken the first time it asks and given
// back when the thread ends, so a later thread may get it again.
//
// At process end the system ends every other thread wherever it stands and then runs the
// exiting thread's end callbacks: an ended thread may have held the registry lock, or been
// half-way through the table. So once the process is ending, no thread's end touches either.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "rt/error.h"
#include "rt/threads.h"
#include "runtime_thread.h"
#include "window_impl.h"

namespace rt::detail {

namespace {

// The table is never destroyed: the main thread's end callback (ThreadEnded) runs after the
// static destructors, and must still find its entry.
union ThreadTable {
  constexpr ThreadTable() : entries{} {}
  // NOLINTNEXTLINE(modernize-use-equals-default): a union of such members would have it deleted.
  ~ThreadTable() {}
  std::array<std::shared_ptr<RuntimeThread>, kMaxThreads> entries;
};
ThreadTable table;
auto& threads = table.entries;

std::size_t Slot(LONG number) { return static_cast<std::size_t>(number - 1); }

std::atomic<bool> ending{false};

// The calling thread's entry; the table holds the reference that keeps it alive.
thread_local RuntimeThread* current = nullptr;

// While the calling thread makes its entry: a failure told meanwhile asks for the thread's
// number again, and gets "none" rather than a second attempt.
thread_local bool making_entry = false;

struct MakingEntry {
  MakingEntry() { making_entry = true; }
  ~MakingEntry() { making_entry = false; }
  MakingEntry(const MakingEntry&) = delete;
  MakingEntry& operator=(const MakingEntry&) = delete;
};

// Gives the number back when its thread ends. A fiber-local slot's callback runs at thread
// exit for any thread, however it was started, and needs no C++ thread_local destructor.
void NTAPI ThreadEnded(void* number) {
  if (ending) return;
  std::shared_ptr<RuntimeThread> ended;
  {
    std::lock_guard lock(RegistryLock());
    ended = std::move(threads[Slot(static_cast<LONG>(reinterpret_cast<std::intptr_t>(number)))]);
  }
  // The entry's handle is closed and its memory freed here, past the lock: a failure to close
  // is told in a box, which takes the lock.
}

void OnExit() { ProcessEnding(); }

DWORD ThreadEndSlot() {
  static const DWORD slot = [] {
    // exit() calls its handlers while the other threads still run, before it ends them.
    if (std::atexit(OnExit) != 0) FailWith("The runtime could not register its exit step.");
    const DWORD index = FlsAlloc(ThreadEnded);
    if (index == FLS_OUT_OF_INDEXES) FailCall("FlsAlloc");
    return index;
  }();
  return slot;
}

}  // namespace

RuntimeThread::RuntimeThread(LONG thread_number, DWORD os_thread_id, UniqueHandle wake_event)
    : number(thread_number),
      os_id(os_thread_id),
      wake(std::move(wake_event)),
      queue(
          [this] {
            if (!SetEvent(wake.get())) FailCall("SetEvent");
          },
          static_cast<std::size_t>(kMaxWaitingEvents)) {}

Lock& RegistryLock() {
  static Lock* const lock = new Lock;
  return *lock;
}

void ProcessEnding() { ending = true; }

RuntimeThread* CurrentThread() {
  if (current != nullptr || making_entry) return current;
  const MakingEntry making;
  const DWORD end_slot = ThreadEndSlot();
  UniqueHandle wake(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!wake) FailCall("CreateEventA");
  {
    std::lock_guard lock(RegistryLock());
    for (LONG number = 1; number <= kMaxThreads; ++number) {
      auto& slot = threads[Slot(number)];
      if (slot) continue;
      slot = std::make_shared<RuntimeThread>(number, GetCurrentThreadId(), std::move(wake));
      current = slot.get();
      break;
    }
  }
  if (current != nullptr &&
      !FlsSetValue(end_slot, reinterpret_cast<void*>(static_cast<std::intptr_t>(current->number))))
    FailCall("FlsSetValue");
  return current;
}

RuntimeThread& RequireCurrentThread() {
  RuntimeThread* thread = CurrentThread();
  if (thread == nullptr) FailWith("All 64 runtime thread numbers are in use.");
  return *thread;
}

std::shared_ptr<RuntimeThread> FindThread(LONG number) {
  if (number < 1 || number > kMaxThreads) return nullptr;
  std::lock_guard lock(RegistryLock());
  return threads[Slot(number)];
}

HWND LastOpenedWindow(LONG number) {
  if (number < 1 || number > kMaxThreads) return nullptr;
  std::lock_guard lock(RegistryLock());
  const auto& thread = threads[Slot(number)];
  if (!thread || thread->open_windows.empty()) return nullptr;
  return thread->open_windows.back()->hwnd;
}

}  // namespace rt::detail

namespace rt {

LONG ThreadNumber() {
  const detail::RuntimeThread* thread = detail::CurrentThread();
  return thread != nullptr ? thread->number : 0;
}

namespace {

std::shared_ptr<detail::RuntimeThread> PostTarget(LONG thread) {
  auto target = detail::FindThread(thread == 0 ? ThreadNumber() : thread);
  if (!target) SetErrorCode(kNoSuchThread);
  return target;
}

bool Reported(PushResult result) {
  SetErrorCode(result == PushResult::kFull ? kQueueFull : kNoError);
  return result != PushResult::kFull;
}

}  // namespace

bool Post(LONG event, LONG control, LONG thread, LONG /*last*/) {
  const auto target = PostTarget(thread);
  return target && Reported(target->queue.Push({event, control}));
}

bool PostUnlessWaiting(LONG event, LONG control, LONG thread, HandleValue window, LONG enough) {
  const auto target = PostTarget(thread);
  if (!target) return false;
  QueuedEvent queued{event, control};
  queued.fold_key = window;
  return Reported(
      target->queue.PushUnlessWaiting(queued, static_cast<std::size_t>(std::max<LONG>(enough, 1))));
}

}  // namespace rt
