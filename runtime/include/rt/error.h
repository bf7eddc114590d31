#pragma once
// The runtime's error code of the calling thread: read right after an operation that sets it.
#include "rt/types.h"

namespace rt {

inline constexpr LONG kNoError = 0;
inline constexpr LONG kRecordNotFound = 35;
inline constexpr LONG kNoCurrentRecord = 33;
inline constexpr LONG kNoSuchThread = 90;  // a post to a number that is no runtime thread
inline constexpr LONG kQueueFull = 91;     // a post to a thread whose queue is full

LONG ErrorCode();
void SetErrorCode(LONG code);

}  // namespace rt
