// The thread's error code, which the keyed list sets: the portable form, for hosts whose
// thread_local is cheap. Windows builds use error_win32.cpp.
#include "rt/error.h"

namespace rt {

namespace {
thread_local LONG error_code = kNoError;
}

LONG ErrorCode() { return error_code; }
void SetErrorCode(LONG code) { error_code = code; }

}  // namespace rt
