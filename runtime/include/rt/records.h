#pragma once
// Clearing and copying of plain records.
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace rt {

// Sets every field of a record (or a single value) to 0.
template <typename Record>
  requires std::is_trivially_copyable_v<Record>
void Clear(Record& record) { std::memset(static_cast<void*>(&record), 0, sizeof record); }

// Copies length bytes from source to target; the two must not overlap.
void Copy(void* target, const void* source, std::size_t length);

}  // namespace rt
