#pragma once
// Use-names of the window's controls: shared by the window definition and the program.
#define DIRWATCH_BUTTON1 101

#ifndef RC_INVOKED
#include "rt/types.h"

namespace USE {
inline constexpr rt::LONG BUTTON1 = DIRWATCH_BUTTON1;  // the Close button
}  // namespace USE

// The name under which the window definition is stored.
inline constexpr const char* kWindowDefinition = "FILECHANGEWINDOW";
#endif
