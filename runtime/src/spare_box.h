#pragma once
// A thread's spare message box, made ahead while its event loop is idle after a box: hidden,
// in the shape of that box (icon or none, buttons, default) and showing its texts, for the
// next box of that shape, owner and font to fill. A box of another shape, owner or font is
// made afresh, and the spare goes. The spare is a convenience: one that cannot be made or
// filled is dropped, and the box is made afresh, as a thread's first is.
#include <windows.h>

#include "box_state.h"

namespace rt::detail {

// True when the calling thread has shown a box and has no spare for the next one.
bool SpareBoxWanted();

// Makes the calling thread's spare box, hidden, in the shape of its last box, owned by its
// last-opened window; nothing when none is wanted.
void MakeSpareBox();

// Plans the box of state (state.plan) and returns the font it is made in, the system's
// message font: the spare's plan when the spare fits the box and it shows the same texts in
// the same work area, otherwise one made afresh.
BoxFont PlanWithSpare(BoxState& state);

// The spare, filled for state, when it fits the box made in font; otherwise null, and the
// spare goes.
HWND TakeSpare(BoxState& state, const BoxFont& font);

// The thread's box that has just ended, which its next spare is made like.
void RememberBox(const box::BoxLayout& layout, BoxState&& state, const BoxFont& font);

// What the box procedure tells the spare. The system's settings or display changed, or a
// box's window is being destroyed: the spare, when it is that window, is made again when the
// loop is next idle (and a box that finds the message font changed since makes its own).
void SettingsChanged(HWND box);
void BoxDestroyed(HWND box);

}  // namespace rt::detail
