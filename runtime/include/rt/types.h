#pragma once
// Basic value types shared by the runtime and the programs written against it.
#include <cstdint>

namespace rt {

using LONG = std::int32_t;  // signed 32-bit integer
using BYTE = std::uint8_t;  // unsigned 8-bit integer

// A value that holds a handle, window handle or procedure address: 32 bits on x86,
// pointer-sized on x64. 0 means none.
using HandleValue = std::intptr_t;

}  // namespace rt
