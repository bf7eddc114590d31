/*
 * Each box goes through Show, which returns only once the user has answered; its callers differ in
 * the buttons and icon they pass and in how they read the button that comes back. ErrorTextOf
 * widens a system error text so it can be joined to the wide strings shown here.
 */
#include "box.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "product.h"
#include "win32/error_text.h"

namespace uninstall {
namespace {

int Show(std::wstring_view text, UINT type) {
  const std::wstring caption = std::wstring(kProduct) + L" Uninstall";
  // MessageBoxW needs a terminating null, which a string_view does not promise.
  const std::wstring body(text);
  return MessageBoxW(nullptr, body.c_str(), caption.c_str(), type | MB_SETFOREGROUND);
}

}  // namespace

void ShowStop(std::wstring_view text) { Show(text, MB_OK | MB_ICONSTOP); }

void ShowDone(std::wstring_view text, bool something_stays) {
  const UINT icon = something_stays ? UINT{MB_ICONEXCLAMATION} : UINT{MB_ICONINFORMATION};
  Show(text, MB_OK | icon);
}

bool AskOkCancel(std::wstring_view text) {
  return Show(text, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1) == IDOK;
}

bool AskRetryCancel(std::wstring_view text) {
  return Show(text, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

std::wstring ErrorTextOf(DWORD code) {
  // The system's text comes in the ANSI code page.
  const std::string text = win32::ErrorText(code);
  // This first call only measures. With the length passed in, no terminator is counted.
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  }
  return wide;
}

}  // namespace uninstall
