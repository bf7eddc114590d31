/*
 * Copies a dialog resource of the running program into memory of its own and patches its styles
 * there. BindWindow calls LoadDefinition and then AdjustDefinition, which expects a complete
 * template header; Open later creates the dialog from the result.
 */
#include "window_definition.h"

#include <cstring>

#include "failure.h"

namespace rt::detail {

namespace {

// Offsets of the style fields in the two template layouts.
constexpr std::size_t kExStyleOffsetEx = 8, kStyleOffsetEx = 12;  // DLGTEMPLATEEX
constexpr std::size_t kStyleOffset = 0, kExStyleOffset = 4;       // DLGTEMPLATE

// Offsets count bytes from the start of the template, not DWORD elements.
DWORD ReadDword(const std::vector<DWORD>& data, std::size_t offset) {
  DWORD value;
  std::memcpy(&value, reinterpret_cast<const char*>(data.data()) + offset, sizeof value);
  return value;
}

void WriteDword(std::vector<DWORD>& data, std::size_t offset, DWORD value) {
  std::memcpy(reinterpret_cast<char*>(data.data()) + offset, &value, sizeof value);
}

}  // namespace

void AdjustDefinition(std::vector<DWORD>& data) {
  WORD head[2];
  std::memcpy(head, data.data(), sizeof head);
  // An extended template starts with version 1 and signature 0xFFFF, where a plain one has its
  // style. The two layouts also hold style and extended style in opposite order.
  const bool extended = head[0] == 1 && head[1] == 0xFFFF;
  const std::size_t style_at = extended ? kStyleOffsetEx : kStyleOffset;
  const std::size_t ex_style_at = extended ? kExStyleOffsetEx : kExStyleOffset;
  DWORD style = ReadDword(data, style_at);
  // WS_CHILD cannot be combined with WS_POPUP, and WS_VISIBLE would show the dialog before Open
  // has centred it. A style of 0x50000000 (child, visible) becomes 0x80000000; other bits stay.
  style &= ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD | DS_CONTROL);
  style |= WS_POPUP;
  WriteDword(data, style_at, style);
  WriteDword(data, ex_style_at, ReadDword(data, ex_style_at) | WS_EX_APPWINDOW);
}

std::vector<DWORD> LoadDefinition(const char* name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (resource == nullptr) FailCall("FindResourceA (window definition)");
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == nullptr || size == 0) FailCall("LoadResource (window definition)");
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) FailCall("LockResource (window definition)");
  // Rounds up to whole DWORDs: 10 bytes take 3 elements, and the 2 bytes left over stay zero.
  std::vector<DWORD> data((size + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  std::memcpy(data.data(), bytes, size);
  return data;
}

}  // namespace rt::detail
