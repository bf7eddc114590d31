#pragma once
// racetest's globals as plain integers, for the native demonstration only: the workers'
// code is unchanged, but each load and store is now an ordinary access. Two threads writing
// one of them at once is then a data race, which C++ leaves undefined.
#include <windows.h>

#include <atomic>

#include "rt/types.h"

namespace racetest {

// The interface of std::atomic that the workers use, with none of its guarantees.
template <typename T>
struct Plain {
  T value;
  T load(std::memory_order /*order*/) const { return value; }
  void store(T new_value, std::memory_order /*order*/) { value = new_value; }
};

extern CRITICAL_SECTION CritSection;
extern Plain<rt::BYTE> ProtectFlag;
extern Plain<rt::LONG> ValueA;
extern Plain<rt::LONG> ValueB;
extern Plain<rt::LONG> ValueSum;
extern Plain<rt::LONG> DoneFlag;

}  // namespace racetest
