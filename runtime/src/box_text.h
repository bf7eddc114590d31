#pragma once
// The box's texts between the program's ANSI code page and the dialog's UTF-16.
#include <string>
#include <string_view>

#include "box_layout.h"

namespace rt::detail {

// Text in the ANSI code page as UTF-16, for the dialog template.
std::wstring Widen(std::string_view text);
// The lead bytes of the ANSI code page, the one Widen converts the text from: "|" is found
// by character in that same code page.
box::LeadBytes AnsiLeadBytes();
// Text widened for the dialog, ending in an ellipsis when it was cut.
std::wstring Widened(const std::string& text, bool cut);
// A button's label as shown: without its mnemonic's mark.
std::wstring LabelOf(const box::BoxButton& button);

}  // namespace rt::detail
