#pragma once
// The runtime's error code of the calling thread: read right after an operation that sets it.
#include "rt/types.h"

namespace rt {

inline constexpr LONG kNoError = 0;
inline constexpr LONG kRecordNotFound = 35;
inline constexpr LONG kNoCurrentRecord = 33;

LONG ErrorCode();
void SetErrorCode(LONG code);

}  // namespace rt
