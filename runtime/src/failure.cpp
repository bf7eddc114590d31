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

}  // namespace

void FailWith(std::string_view what) {
  // A failure while telling about one must not recurse: end at once then.
  if (!failing.exchange(true)) {
    OutputDebugStringA(std::string(what).c_str());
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
