#pragma once
// Control ids of the test program's window definition TESTWINDOW: macros for the resource
// script, typed constants for the code, as dirwatch's use.h has them.
#define TESTWINDOW_CLOSE 1001
#define TESTWINDOW_OTHER 1002
#define TESTWINDOW_LABEL 1003

#ifndef RC_INVOKED
#include "rt/types.h"

inline constexpr rt::LONG kCloseButton = TESTWINDOW_CLOSE;
inline constexpr rt::LONG kOtherButton = TESTWINDOW_OTHER;
inline constexpr rt::LONG kLabel = TESTWINDOW_LABEL;
#endif
