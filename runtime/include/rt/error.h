#pragma once
// The runtime's error code of the calling thread: read right after an operation that sets it.
#include "rt/types.h"

#if defined(_WIN32)
#include <atomic>
#include <cstdint>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

namespace rt {

inline constexpr LONG kNoError = 0;
inline constexpr LONG kRecordNotFound = 35;
inline constexpr LONG kNoCurrentRecord = 33;
inline constexpr LONG kNoSuchThread = 90;  // a post to a number that is no runtime thread
inline constexpr LONG kQueueFull = 91;     // a post to a thread whose queue is full

#if defined(_WIN32)

// On Windows the code lives in a TLS slot of its own, read inline: the keyed list sets it on
// every get, and C++ thread_local goes through MinGW's emulated storage, a lock and several
// calls per access.
namespace detail {

// Where the thread's slot is, as an offset into the thread's environment block; 0 while the
// slot is not made yet or is not one of the first 64, which the slow calls then serve.
extern std::atomic<std::uintptr_t> error_slot_offset;
LONG SlowErrorCode();
void WriteErrorCode(LONG code);

// The word at offset in the calling thread's environment block, as TlsGetValue reads it.
inline LONG ThreadBlockWord(std::uintptr_t offset) {
#if defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64)
  return static_cast<LONG>(__readgsqword(static_cast<unsigned long>(offset)));
#elif defined(_MSC_VER) && !defined(__clang__)
  return static_cast<LONG>(__readfsdword(static_cast<unsigned long>(offset)));
#else
  std::intptr_t value;
#if defined(__x86_64__)
  __asm__ volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"(offset));
#else
  __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
#endif
  return static_cast<LONG>(value);
#endif
}

}  // namespace detail

inline LONG ErrorCode() {
  const std::uintptr_t offset = detail::error_slot_offset.load(std::memory_order_relaxed);
  return offset != 0 ? detail::ThreadBlockWord(offset) : detail::SlowErrorCode();
}

inline void SetErrorCode(LONG code) {
  // Most operations leave the code as it was: only a change is written.
  if (ErrorCode() != code) detail::WriteErrorCode(code);
}

#else

LONG ErrorCode();
void SetErrorCode(LONG code);

#endif

}  // namespace rt
