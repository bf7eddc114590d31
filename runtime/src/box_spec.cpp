/*
 * Turns the raw arguments of a message box into a BoxSpec. Decode does it in one pass, with
 * DecodeText and DecodeIcon for its parts, and CodeForId later maps a dialog id back to the
 * button's code.
 */
#include "box_spec.h"

#include <algorithm>

namespace rt::box {

namespace {

// IDI_APPLICATION through IDI_SHIELD: the system icons LoadIcon(nullptr, ...) knows.
constexpr int kFirstSystemIcon = 32512;
constexpr int kLastSystemIcon = 32518;

}  // namespace

// An icon string is the bytes FF 01, then the icon's id plus one, low byte first: FF 01 01 7F
// holds 0x7F01 = 32513 and gives 32512.
int DecodeIcon(std::string_view icon) {
  if (icon.size() != 4 || static_cast<unsigned char>(icon[0]) != 0xFF ||
      static_cast<unsigned char>(icon[1]) != 0x01) {
    return 0;
  }
  const int encoded =
      static_cast<unsigned char>(icon[2]) | (static_cast<unsigned char>(icon[3]) << 8);
  const int id = encoded - 1;
  return id >= kFirstSystemIcon && id <= kLastSystemIcon ? id : 0;
}

std::string DecodeText(std::string_view text) {
  std::string decoded(text);
  std::replace(decoded.begin(), decoded.end(), '|', '\n');
  return decoded;
}

BoxSpec Decode(std::string_view text, std::string_view caption, std::string_view icon, LONG buttons,
               LONG default_button) {
  BoxSpec spec;
  spec.text = DecodeText(text);
  spec.caption = std::string(caption);
  spec.icon_id = DecodeIcon(icon);
  for (const ButtonSpec& button : kButtons) {
    if ((buttons & button.code) != 0) spec.buttons.push_back(button);
  }
  // A mask with no known bit still gets OK, so default_index 0 is valid.
  if (spec.buttons.empty()) spec.buttons.push_back(kButtons[0]);
  spec.default_index = 0;
  for (std::size_t i = 0; i < spec.buttons.size(); ++i) {
    // A default code that matches no shown button leaves the first as default.
    if (spec.buttons[i].code == default_button) spec.default_index = i;
    if (spec.buttons[i].id == kIdCancel) spec.has_cancel = true;
  }
  return spec;
}

LONG CodeForId(const BoxSpec& spec, int id) {
  for (const ButtonSpec& button : spec.buttons) {
    if (button.id == id) return button.code;
  }
  return 0;
}

}  // namespace rt::box
