#include "box.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "product.h"
#include "win32/error_text.h"

namespace uninstall {

void ShowStop(std::wstring_view text) {
  const std::wstring caption = std::wstring(kProduct) + L" Uninstall";
  const std::wstring body(text);
  MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

std::wstring ErrorTextOf(DWORD code) {
  // The system's text comes in the ANSI code page.
  const std::string text = win32::ErrorText(code);
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  }
  return wide;
}

}  // namespace uninstall
