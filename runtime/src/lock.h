#pragma once
// The runtime's own lock. On Windows it is the system's critical section: when the process
// ends, the system lets a thread through one that an ended thread held, and a thread waiting
// in one is simply ended with the others; a library mutex waits for ever there, or throws.
// Elsewhere (the portable parts built for the host's tests) a std::mutex.
#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace rt::detail {

class Lock {
 public:
#if defined(_WIN32)
  Lock() { InitializeCriticalSection(&section_); }
  ~Lock() { DeleteCriticalSection(&section_); }
  void lock() { EnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }
#else
  Lock() = default;
  ~Lock() = default;
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
#endif
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  Lock(Lock&&) = delete;
  Lock& operator=(Lock&&) = delete;

 private:
#if defined(_WIN32)
  CRITICAL_SECTION section_;
#else
  std::mutex mutex_;
#endif
};

}  // namespace rt::detail
