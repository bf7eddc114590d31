#pragma once
// File-system queries.
#include "rt/types.h"

namespace rt {

// Non-zero when a file or directory exists at the NUL-terminated path.
LONG PathExists(const char* path);

}  // namespace rt
