/*
 * Entries are grouped by key in a hash index: a key's oldest entry sits in the index node itself,
 * later ones with the same key in a list behind it. Add and a successful Get leave iterators to
 * the entry they reached, and DeleteCurrent uses them up, so each delete needs a fresh current
 * entry. Results are reported through the thread's error code.
 */
#pragma once
// Member definitions of rt::KeyedList; included by keyed_list.h only.
#include <iterator>

namespace rt {

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::Add() {
  // An existing slot is left untouched here, so made tells a key's first entry from a repeated
  // one.
  const auto [slot, made] = index_.try_emplace(buffer.*Key);
  has_current_ = true;
  current_slot_ = slot;
  current_is_first_ = made;
  if (made) {
    slot->second.first = buffer;
  } else {
    slot->second.later.push_back(buffer);
    current_later_ = std::prev(slot->second.later.end());
  }
  ++records_;
  SetErrorCode(kNoError);
}

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::Get() {
  const auto slot = index_.find(buffer.*Key);
  if (slot == index_.end()) {
    SetErrorCode(kRecordNotFound);
    return;
  }
  buffer = slot->second.first;
  has_current_ = true;
  current_slot_ = slot;
  current_is_first_ = true;
  SetErrorCode(kNoError);
}

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::DeleteCurrent() {
  if (!has_current_) {
    SetErrorCode(kNoCurrentRecord);
    return;
  }
  Slot& slot = current_slot_->second;
  if (!current_is_first_) {
    slot.later.erase(current_later_);
  } else if (slot.later.empty()) {
    index_.erase(current_slot_);
  } else {  // the next one added takes the first's place
    // With A, B and C added under one key, deleting A moves B into first and leaves C in later, so
    // the next Get finds B.
    slot.first = slot.later.front();
    slot.later.pop_front();
  }
  --records_;
  has_current_ = false;
  SetErrorCode(kNoError);
}

template <typename Record, auto Key>
  requires std::is_trivially_copyable_v<Record> && std::is_member_object_pointer_v<decltype(Key)>
void KeyedList<Record, Key>::Free() {
  // Swapping with an empty index gives back its buckets too, not just the entries.
  Index().swap(index_);
  records_ = 0;
  has_current_ = false;
  SetErrorCode(kNoError);
}

}  // namespace rt
