#include "win32/error_text.h"

#include <string>

namespace win32 {

std::string ErrorText(DWORD code) {
  // Some calls fail without setting an error code; the system's text for 0 reads as if
  // nothing had gone wrong.
  if (code == ERROR_SUCCESS) return "no error code was given";
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  if (result.empty()) result = "unknown error";
  return result + " (error " + std::to_string(code) + ")";
}

}  // namespace win32
