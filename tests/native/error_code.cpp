// The thread's error code, which the keyed list sets. In rt it lives beside Win32 code, so
// the host build has its own copy of these two functions.
#include "rt/error.h"

namespace rt {

namespace {
thread_local LONG error_code = kNoError;
}

LONG ErrorCode() { return error_code; }
void SetErrorCode(LONG code) { error_code = code; }

}  // namespace rt
