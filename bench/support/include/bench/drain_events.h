#pragma once
// For drivers that post runtime events faster than anything reads them.
#include "rt/rt.h"

namespace bench {

// Reads and drops the events posted to this thread so far, so that its queue never reaches
// its bound between rounds.
inline void DrainEvents() {
  constexpr rt::LONG kMarker = 0x40000001;
  rt::Post(kMarker);
  rt::LoopStart();
  do {
    if (rt::Event() == kMarker) return;
  } while (rt::EndPass(0) == 0);
}

}  // namespace bench
