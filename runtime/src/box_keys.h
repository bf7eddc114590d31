#pragma once
// A message box's keys, which its own loop reads before the dialog manager does, and its copy
// to the clipboard.
#include <windows.h>

#include "box_state.h"

namespace rt::detail {

// The button an arrow key moves the focus to from the focused one: the next or previous
// in the row, round from the last to the first; null for other keys.
HWND ArrowTarget(HWND box, const box::BoxLayout& layout, const MSG& msg);
// Enter on a button presses that button, the focused one, whichever is marked default.
bool IsEnterOnButton(HWND box, const box::BoxLayout& layout, const MSG& msg);
// Ctrl+C or Ctrl+Insert in the box.
bool IsCopyKey(HWND box, const MSG& msg);

// Puts the box's copy on the clipboard as Unicode text (the system adds the other text
// forms), as the system's box copies itself: caption, text (its line breaks as CRLF) and
// the buttons' labels, between lines of dashes. A copy that cannot be made copies nothing.
void CopyBox(HWND hwnd, const BoxState& state);

}  // namespace rt::detail
