// The headers that most of the project's files include, parsed once into a precompiled header:
// by the Windows builds for the code that ships (CompilerSettings.cmake), and by the
// MSVC-dialect check for each set of flags (script/lib/msvc_dialect_check.py).
#pragma once
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
