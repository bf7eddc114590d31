#include "box_layout.h"

#include <algorithm>

namespace rt::box {

namespace {

// IDI_APPLICATION through IDI_SHIELD: the system icons LoadIcon(nullptr, ...) knows.
constexpr int kFirstSystemIcon = 32512;
constexpr int kLastSystemIcon = 32518;

}  // namespace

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

BoxLayout Decode(std::string_view text, std::string_view caption, std::string_view icon,
                 LONG buttons, LONG default_button) {
  BoxLayout layout;
  layout.text = DecodeText(text);
  layout.caption = std::string(caption);
  layout.icon_id = DecodeIcon(icon);
  for (const BoxButton& button : kButtons) {
    if ((buttons & button.code) != 0) layout.buttons.push_back(button);
  }
  if (layout.buttons.empty()) layout.buttons.push_back(kButtons[0]);
  layout.default_index = 0;
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    if (layout.buttons[i].code == default_button) layout.default_index = i;
    if (layout.buttons[i].id == kIdCancel) layout.has_cancel = true;
  }
  return layout;
}

LONG CodeForId(const BoxLayout& layout, int id) {
  for (const BoxButton& button : layout.buttons) {
    if (button.id == id) return button.code;
  }
  return 0;
}

}  // namespace rt::box
