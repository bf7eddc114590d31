#pragma once
// The event dirwatch asks the notifier to post for each reported change. It names no runtime
// event, so the runtime delivers it as posted; the tests and benchmarks post it for the same
// reason.
#include "rt/types.h"

namespace dirwatch {

inline constexpr rt::LONG FileChangedEvent = 2184;

}  // namespace dirwatch
