/*
 * Turns Win32 error codes into readable text and throws them as Error.
 */
#include "uia/error.h"

#include <string>

namespace uia {

std::string SystemErrorText(DWORD code) {
  char buffer[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  // System messages end in a line break, which would split the combined message.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text + " (error " + std::to_string(code) + ")";
}

void FailCall(const std::string& what) {
  // Read first, before another call can overwrite it.
  const DWORD code = GetLastError();
  throw Error(what + " failed: " + SystemErrorText(code));
}

}  // namespace uia
