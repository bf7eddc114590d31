#pragma once
// The runtime's message box: a modal dialog made of standard controls.
#include <string_view>

#include "rt/types.h"

namespace rt {

namespace BUTTON {
inline constexpr LONG Ok = 1;
inline constexpr LONG Yes = 2;
inline constexpr LONG No = 4;
inline constexpr LONG Abort = 8;
inline constexpr LONG Retry = 16;
inline constexpr LONG Ignore = 32;
inline constexpr LONG Cancel = 64;
inline constexpr LONG Help = 128;
}  // namespace BUTTON

namespace ICON {
// 0xFF, 0x01, then the system icon's id plus one as 16-bit little-endian.
inline constexpr std::string_view Hand{"\xFF\x01\x02\x7F", 4};         // IDI_HAND 32513
inline constexpr std::string_view Question{"\xFF\x01\x03\x7F", 4};     // IDI_QUESTION 32514
inline constexpr std::string_view Exclamation{"\xFF\x01\x04\x7F", 4};  // IDI_EXCLAMATION 32515
inline constexpr std::string_view Asterisk{"\xFF\x01\x05\x7F", 4};     // IDI_ASTERISK 32516
}  // namespace ICON

// Shows a modal box and returns the code of the button that ended it.
// "|" in text starts a new line. An empty caption shows an empty title; an empty or
// undecodable icon shows none. buttons is a sum of BUTTON codes (0 or no known bit: one
// OK). default_button 0, or one not shown: the first shown button. style is reserved.
// While the box is open the calling thread keeps dispatching window messages.
LONG Message(std::string_view text, std::string_view caption = {}, std::string_view icon = {},
             LONG buttons = 0, LONG default_button = 0, LONG style = 0);

}  // namespace rt
