/*
 * Throws the calling thread's last error as readable text, fetching the code before the message is
 * put together.
 */
#include "windriver/error.h"

#include <string>

#include "win32/error_text.h"

namespace windriver {

void FailCall(const std::string& what) {
  const DWORD code = GetLastError();
  throw Error(what + " failed: " + win32::ErrorText(code));
}

}  // namespace windriver
