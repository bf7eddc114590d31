// A message box's arguments, as a caller may pass them, decoded into the layout the box shows.
// Input: 4 bytes of button mask, 4 of default button, then text, caption and icon separated by
// 0xFE bytes (a byte callers' strings hardly hold, so the three strings can have any other).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "box_layout.h"

namespace {

using rt::LONG;

// Names the rule that failed, then ends the run as a crash that libFuzzer keeps.
void Fail(const char* rule, int line) {
  std::fprintf(stderr, "broken rule at line %d: %s\n", line, rule);
  std::abort();
}
#define REQUIRE(rule) ((rule) ? void(0) : Fail(#rule, __LINE__))

LONG TakeLong(const std::uint8_t*& data, std::size_t& size) {
  std::uint32_t value = 0;
  const std::size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return static_cast<LONG>(value);
}

std::string_view TakeString(const std::uint8_t*& data, std::size_t& size) {
  const auto* begin = reinterpret_cast<const char*>(data);
  const void* end = std::memchr(data, 0xFE, size);
  const std::size_t length =
      end == nullptr ? size
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data);
  const std::size_t taken = end == nullptr ? length : length + 1;
  data += taken;
  size -= taken;
  return {begin, length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const LONG buttons = TakeLong(data, size);
  const LONG default_button = TakeLong(data, size);
  const std::string_view text = TakeString(data, size);
  const std::string_view caption = TakeString(data, size);
  const std::string_view icon = TakeString(data, size);

  const rt::box::BoxLayout layout =
      rt::box::Decode(text, caption, icon, buttons, default_button, rt::box::LeadBytes());

  // A line break wherever the caller wrote "|"; no "|" survives.
  REQUIRE(layout.text.find('|') == std::string::npos);
  // The icon is none or one of the system's.
  REQUIRE(layout.icon_id == 0 || (layout.icon_id >= 32512 && layout.icon_id <= 32518));
  REQUIRE(layout.icon_id == rt::box::DecodeIcon(icon));

  // Some buttons, each asked for (or OK alone when none was), in the box's order, once each.
  REQUIRE(!layout.buttons.empty());
  REQUIRE(layout.default_index < layout.buttons.size());
  bool any_asked = false;
  for (const rt::box::BoxButton& button : rt::box::kButtons)
    any_asked |= (buttons & button.code) != 0;
  std::size_t next = 0;
  bool cancel = false;
  for (const rt::box::BoxButton& shown : layout.buttons) {
    while (next < rt::box::kButtons.size() && rt::box::kButtons[next].code != shown.code) ++next;
    REQUIRE(next < rt::box::kButtons.size());
    REQUIRE(rt::box::kButtons[next].id == shown.id);
    REQUIRE(any_asked ? (buttons & shown.code) != 0 : shown.code == 1);
    ++next;
    cancel |= shown.id == rt::box::kIdCancel;
    // Each shown button's id gives back its code.
    REQUIRE(rt::box::CodeForId(layout, shown.id) == shown.code);
  }
  REQUIRE(layout.has_cancel == cancel);
  // The default is the asked-for button when it is shown, else the first one.
  bool default_shown = false;
  for (const rt::box::BoxButton& shown : layout.buttons)
    default_shown |= shown.code == default_button;
  REQUIRE(default_shown ? layout.buttons[layout.default_index].code == default_button
                        : layout.default_index == 0);
  // Ids of no shown button give 0.
  for (const int id : {0, rt::box::kIdText, rt::box::kIdIcon, -1}) {
    REQUIRE(rt::box::CodeForId(layout, id) == 0);
  }
  return 0;
}
