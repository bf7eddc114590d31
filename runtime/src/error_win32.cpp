// The thread's error code on Windows: a TLS slot of its own that holds the code itself, so
// nothing is allocated per thread and nothing needs freeing when a thread ends. The keyed
// list sets the code on every get, and C++ thread_local goes through MinGW's emulated storage,
// a lock and several calls per access; so the slot is read from the thread's environment block
// where TlsGetValue would read it, with the segment-register intrinsics that MSVC, GCC and Clang
// all have.
#include <windows.h>
#include <intrin.h>
#include <winternl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "failure.h"
#include "rt/error.h"

namespace rt {

namespace {

// Where the thread's slot is, as an offset into the thread's environment block; 0 while the
// slot is not made yet or is not one of the first 64 (an array in that block), which are
// then reached only through TlsGetValue. Constant-initialised, so valid before any other
// initialisation runs.
std::atomic<DWORD> slot_offset{0};

// The word at offset in the calling thread's environment block, as TlsGetValue reads it.
LONG ThreadBlockWord(DWORD offset) {
#if defined(_M_X64) || defined(__x86_64__)
  return static_cast<LONG>(__readgsqword(offset));
#elif defined(_M_IX86) || defined(__i386__)
  return static_cast<LONG>(__readfsdword(offset));
#else
#error "The thread's environment block is read on x86 and x64 only"
#endif
}

DWORD Slot() {
  static const DWORD slot = [] {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) detail::FailCall("TlsAlloc");
    if (index < TLS_MINIMUM_AVAILABLE) {
      slot_offset.store(static_cast<DWORD>(offsetof(TEB, TlsSlots) + index * sizeof(void*)),
                        std::memory_order_relaxed);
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
  const DWORD offset = slot_offset.load(std::memory_order_relaxed);
  return offset != 0 ? ThreadBlockWord(offset) : SlowErrorCode();
}

void SetErrorCode(LONG code) {
  // Most operations leave the code as it was: only a change is written.
  if (ErrorCode() == code) return;
  if (!TlsSetValue(Slot(), reinterpret_cast<void*>(static_cast<std::intptr_t>(code))))
    detail::FailCall("TlsSetValue");
}

}  // namespace rt
