// The thread's error code on Windows: a TLS slot of its own that holds the code itself, so
// nothing is allocated per thread and nothing needs freeing when a thread ends. The keyed
// list sets the code on every get, and C++ thread_local goes through MinGW's emulated storage,
// a lock and several calls per access; so the slot is read from the thread's environment block
// where TlsGetValue would read it.
#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "rt/error.h"
#include "win32.h"

namespace rt {

namespace {

// Where the thread's slot is, as an offset into the thread's environment block; 0 while the
// slot is not made yet or is not one of the first 64 (an array in that block), which are
// then reached only through TlsGetValue. Constant-initialised, so valid before any other
// initialisation runs.
std::atomic<std::uintptr_t> slot_offset{0};

// The word at offset in the calling thread's environment block, as TlsGetValue reads it.
LONG ThreadBlockWord(std::uintptr_t offset) {
  std::intptr_t value;
#if defined(__x86_64__)
  __asm__ volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"(offset));
#else
  __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
#endif
  return static_cast<LONG>(value);
}

DWORD Slot() {
  static const DWORD slot = [] {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) detail::FailCall("TlsAlloc");
    if (index < TLS_MINIMUM_AVAILABLE) {
      slot_offset.store(offsetof(TEB, TlsSlots) + index * sizeof(void*), std::memory_order_relaxed);
    }
    return index;
  }();
  return slot;
}

LONG SlowErrorCode() {
  // TlsGetValue resets the last error, which the fast read leaves alone; so does this one.
  const DWORD last_error = GetLastError();
  const void* value = TlsGetValue(Slot());
  SetLastError(last_error);
  return static_cast<LONG>(reinterpret_cast<std::intptr_t>(value));
}

}  // namespace

LONG ErrorCode() {
  const std::uintptr_t offset = slot_offset.load(std::memory_order_relaxed);
  return offset != 0 ? ThreadBlockWord(offset) : SlowErrorCode();
}

void SetErrorCode(LONG code) {
  // Most operations leave the code as it was: only a change is written.
  if (ErrorCode() == code) return;
  if (!TlsSetValue(Slot(), reinterpret_cast<void*>(static_cast<std::intptr_t>(code))))
    detail::FailCall("TlsSetValue");
}

}  // namespace rt
