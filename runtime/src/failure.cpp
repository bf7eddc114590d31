#include "failure.h"

#include <atomic>
#include <string>

#include "rt/message_box.h"
#include "runtime_thread.h"
#include "win32/error_text.h"

namespace rt::detail {

namespace {

constexpr UINT kFailureExitCode = 3;
std::atomic<bool> failing{false};

// The same words for a console or a redirect that started the program, where a log keeps them
// after the box has gone; a program started from the desktop has no standard error, and then
// the box alone tells. A convenience: a write that fails is let be.
void TellStandardError(std::string_view what) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::string line = "Runtime error: " + std::string(what) + "\r\n";
  for (char& c : line)
    if (c == '|') c = ' ';  // the box's line break
  DWORD written = 0;
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

void FailWith(std::string_view what) {
  // A failure while telling about one must not recurse: end at once then.
  if (!failing.exchange(true)) {
    OutputDebugStringA(std::string(what).c_str());
    TellStandardError(what);
    Message(what, "Runtime error", ICON::Hand, BUTTON::Ok);
  }
  ProcessEnding();
  ExitProcess(kFailureExitCode);
}

void FailCall(std::string_view call) {
  const DWORD error = GetLastError();
  FailWith(std::string(call) + " failed:|" + win32::ErrorText(error));
}

}  // namespace rt::detail
