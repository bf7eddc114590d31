#pragma once
// What one message box is while it is planned, made and shown: the font and dialog units it
// is laid out in, the plan of its parts, and what its window shows already.
#include <windows.h>

#include <string>
#include <vector>

#include "box_layout.h"

namespace rt::detail {

// The message font as a dialog template names it, and the font the dialog makes of it.
struct BoxFont {
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::wstring face;
  bool operator==(const BoxFont& other) const {
    return point_size == other.point_size && weight == other.weight && italic == other.italic &&
           charset == other.charset && face == other.face;
  }
};

// The pixel sizes of the box's dialog units, either reckoned from the font as the dialog
// manager does or read from a box made already; a box whose own differ is laid out again.
struct BoxUnits {
  int margin = 0, button_width = 0, button_height = 0, gap = 0;
  int frame_width = 0, frame_height = 0;
  bool operator==(const BoxUnits& other) const {
    return margin == other.margin && button_width == other.button_width &&
           button_height == other.button_height && gap == other.gap &&
           frame_width == other.frame_width && frame_height == other.frame_height;
  }
};

// Where each part of the box goes and what it shows, worked out before the box is made.
struct BoxPlan {
  BoxUnits units;
  RECT work{};  // the work area it fits
  box::Arrangement arrangement;
  std::wstring caption;  // as the title bar shows it
};

// What a box window shows already, so that filling it again changes only what differs.
struct Shown {
  bool ready = false;  // its icon's place, close box and default button are set
  BoxUnits units;      // read from the window
  std::wstring text, caption;
  std::vector<box::Place> places;  // the icon's (if any), the text's, then the buttons'
  RECT rect{};
  int icon_id = 0;
};

struct BoxState {
  const box::BoxLayout* layout;
  std::wstring text;     // as given, cut to what the box takes
  std::wstring caption;  // likewise
  HWND owner = nullptr;
  BoxPlan plan{};
  Shown shown{};    // by the box's window
  LONG result = 0;  // the code of the button that ended the box; 0 while it is open
};

// The window style of every box.
inline constexpr DWORD kBoxStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND | DS_3DLOOK;

}  // namespace rt::detail
