// The thread's error code, which the keyed list sets. No Win32 here.
#include "rt/error.h"

namespace rt {

namespace {
thread_local LONG error_code = kNoError;
}

LONG ErrorCode() { return error_code; }
void SetErrorCode(LONG code) { error_code = code; }

}  // namespace rt
