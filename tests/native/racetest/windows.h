#pragma once
// A host stand-in for the few Win32 names racetest's workers use, so that the very same
// workers build natively under ThreadSanitizer: the critical section is a std::mutex here,
// which the sanitizer understands as a lock.
#include <cstdint>
#include <mutex>

#define WINAPI
using DWORD = std::uint32_t;
using LPVOID = void*;

struct CRITICAL_SECTION {
  std::mutex mutex;
};
inline void InitializeCriticalSection(CRITICAL_SECTION* /*section*/) {}
inline void DeleteCriticalSection(CRITICAL_SECTION* /*section*/) {}
inline void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }
inline void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }
