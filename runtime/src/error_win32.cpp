// The thread's error code on Windows: its TLS slot, and the calls that make and write it.
// The slot holds the code itself, so nothing is allocated per thread and nothing needs
// freeing when a thread ends.
#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "failure.h"
#include "rt/error.h"

namespace rt::detail {

// Constant-initialised, so valid before any other initialisation runs.
std::atomic<std::uintptr_t> error_slot_offset{0};

namespace {

DWORD Slot() {
  static const DWORD slot = [] {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) FailCall("TlsAlloc");
    // The first 64 slots are an array in the thread's environment block, which is what
    // TlsGetValue reads for them; later ones are reached only through TlsGetValue.
    if (index < TLS_MINIMUM_AVAILABLE) {
      error_slot_offset.store(offsetof(TEB, TlsSlots) + index * sizeof(void*),
                              std::memory_order_relaxed);
    }
    return index;
  }();
  return slot;
}

}  // namespace

LONG SlowErrorCode() {
  // TlsGetValue resets the last error, which the inline read leaves alone; so does this one.
  const DWORD last_error = GetLastError();
  const void* value = TlsGetValue(Slot());
  SetLastError(last_error);
  return static_cast<LONG>(reinterpret_cast<std::intptr_t>(value));
}

void WriteErrorCode(LONG code) {
  if (!TlsSetValue(Slot(), reinterpret_cast<void*>(static_cast<std::intptr_t>(code)))) {
    FailCall("TlsSetValue");
  }
}

}  // namespace rt::detail
