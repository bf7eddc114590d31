/*
 * Converts the box's strings from the ANSI code page to UTF-16, adds the ellipsis to cut text, and
 * reads which bytes start a two-byte character.
 */
#include "box_text.h"

#include <windows.h>

#include <climits>

#include "failure.h"

namespace rt::detail {

std::wstring Widen(std::string_view text) {
  // MultiByteToWideChar fails on a length of 0, so empty text returns before it.
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) FailWith("Widen: text too long.");
  const int size = static_cast<int>(text.size());
  // The first call only counts the characters. As the size is given explicitly, the count includes
  // no terminating NUL.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) FailCall("MultiByteToWideChar");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length) != length)
    FailCall("MultiByteToWideChar");
  return wide;
}

box::LeadBytes AnsiLeadBytes() {
  CPINFO code_page{};
  if (!GetCPInfo(CP_ACP, &code_page)) FailCall("GetCPInfo");
  return box::LeadBytesFromRanges(code_page.LeadByte);
}

// Where a character may take more than one byte, the cut may have split the last one: it
// goes too.
std::wstring Widened(const std::string& text, bool cut) {
  std::wstring wide = Widen(text);
  if (!cut) return wide;
  CPINFO code_page{};
  if (!GetCPInfo(CP_ACP, &code_page)) FailCall("GetCPInfo");
  if (code_page.MaxCharSize > 1 && !wide.empty()) wide.pop_back();
  wide.push_back(box::kEllipsis);
  return wide;
}

std::wstring LabelOf(const box::BoxButton& button) {
  std::wstring label;
  // Widening by cast is enough here because the labels in kButtons are plain ASCII.
  for (char c : button.label)
    if (c != '&') label.push_back(static_cast<wchar_t>(c));
  return label;
}

}  // namespace rt::detail
