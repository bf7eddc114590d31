#pragma once
// Keyed in-memory lists: one record buffer, one current entry, entries found by key.
#include <cstddef>
#include <list>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "rt/error.h"
#include "rt/types.h"

namespace rt {

// Record is a plain record; Key points at its key field (the first field by convention).
// All operations work through the one public record buffer, like the runtime's lists:
//   list.buffer.key = k; list.Get(); if (rt::ErrorCode() == 0) { ...list.buffer... }
// Lookup by key takes constant time on average. A key added twice: Get finds the entry
// added first that is still in the list.
template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
class KeyedList {
 public:
  Record buffer{};

  // Adds a copy of the buffer; the new entry becomes current. Sets the error code to 0.
  void Add();
  // Finds the entry whose key equals the buffer's key: it fills the buffer, becomes
  // current, and the error code is 0. None: the buffer and the current entry are left as
  // they are and the error code is non-zero.
  void Get();
  // Removes the current entry; with none current, sets a non-zero error code.
  void DeleteCurrent();
  // Removes every entry and releases their memory.
  void Free();

  std::size_t Records() const { return entries_.size(); }

 private:
  using KeyType = std::remove_cvref_t<decltype(std::declval<Record&>().*Key)>;
  using Entries = std::list<Record>;

  Entries entries_;
  std::unordered_multimap<KeyType, typename Entries::iterator> index_;
  std::optional<typename Entries::iterator> current_;
};

}  // namespace rt

#include "rt/keyed_list_impl.h"
