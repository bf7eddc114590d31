#pragma once
// Event codes of a window's event loop. A posted code that names no runtime event
// arrives unchanged.
#include "rt/types.h"

namespace rt::EVENT {

inline constexpr LONG Accepted = 1;       // a button was pressed
inline constexpr LONG CloseWindow = 513;  // ends the loop after its pass
inline constexpr LONG CloseDown = 514;    // the session is ending
inline constexpr LONG OpenWindow = 515;   // always the first event of a window

}  // namespace rt::EVENT
