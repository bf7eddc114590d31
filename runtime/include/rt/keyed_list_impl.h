#pragma once
// Member definitions of rt::KeyedList; included by keyed_list.h only.
#include <iterator>

namespace rt {

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::Add() {
  const auto entry = entries_.insert(entries_.end(), buffer);
  index_.emplace(buffer.*Key, entry);
  current_ = entry;
  SetErrorCode(kNoError);
}

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::Get() {
  auto [first, last] = index_.equal_range(buffer.*Key);
  if (first == last) {
    SetErrorCode(kRecordNotFound);
    return;
  }
  auto found = first->second;
  if (std::next(first) != last) {
    // The same key more than once: the index keeps no order among them, the list does
    // (entries are appended), so take the candidate nearest the front.
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      bool candidate = false;
      for (auto it = first; it != last && !candidate; ++it) candidate = it->second == entry;
      if (candidate) {
        found = entry;
        break;
      }
    }
  }
  buffer = *found;
  current_ = found;
  SetErrorCode(kNoError);
}

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::DeleteCurrent() {
  if (!current_) {
    SetErrorCode(kNoCurrentRecord);
    return;
  }
  const auto entry = *current_;
  auto [first, last] = index_.equal_range((*entry).*Key);
  for (auto it = first; it != last; ++it) {
    if (it->second == entry) {
      index_.erase(it);
      break;
    }
  }
  entries_.erase(entry);
  current_.reset();
  SetErrorCode(kNoError);
}

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::Free() {
  // Swapping with empty containers gives back the index's buckets too, not just the nodes.
  Entries().swap(entries_);
  decltype(index_)().swap(index_);
  current_.reset();
  SetErrorCode(kNoError);
}

}  // namespace rt
