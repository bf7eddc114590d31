#pragma once
// A thread's spare message box, made ahead while its event loop is idle after a box.

namespace rt::detail {

// True when the calling thread has shown a box and has no spare for the next one.
bool SpareBoxWanted();

// Makes the calling thread's spare box, hidden, in the shape of its last box, owned by its
// last-opened window; nothing when none is wanted.
void MakeSpareBox();

}  // namespace rt::detail
