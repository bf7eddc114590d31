#pragma once
// Keyed in-memory lists: one record buffer, one current entry, entries found by key.
#include <cstddef>
#include <list>
#include <type_traits>
#include <unordered_map>

#include "rt/error.h"
#include "rt/types.h"

namespace rt {

// Record is a plain record; Key points at its key field (the first field by convention).
// All operations work through the one public record buffer, like the runtime's lists:
//   list.buffer.key = k; list.Get(); if (rt::ErrorCode() == 0) { ...list.buffer... }
// A key added twice: Get finds the entry added first that is still in the list. Get, Add
// and DeleteCurrent take constant time on average, however often a key repeats.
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

  std::size_t Records() const { return records_; }

 private:
  using KeyType = std::remove_cvref_t<decltype(std::declval<Record&>().*Key)>;
  // One key's entries in the order they were added. The first, the one a get finds, is
  // held in the index's own node, so a get reads no more memory than a map's find would.
  struct Slot {
    Record first;
    std::list<Record> later;
  };
  using Index = std::unordered_map<KeyType, Slot>;

  Index index_;  // a key with no entries has no slot
  std::size_t records_ = 0;
  // Only Add rehashes the index, and Add makes its own entry current, so a stored slot
  // never outlives a rehash. has_current_ false: the other three mean nothing.
  bool has_current_ = false;
  bool current_is_first_ = false;
  typename Index::iterator current_slot_{};
  typename std::list<Record>::iterator current_later_{};
};

}  // namespace rt

#include "rt/keyed_list_impl.h"
