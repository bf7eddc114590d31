#pragma once
// The call that plays a message box's sound as it opens (MessageBeep with the kind of its
// icon), replaceable so that tests can see what a box plays where there is no sound.
#include <windows.h>

namespace rt::detail {

using BoxSound = BOOL(WINAPI*)(UINT type);

// Makes sound the call every later box plays through; returns the one before.
BoxSound ReplaceBoxSound(BoxSound sound);

}  // namespace rt::detail
