/*
 * Ends the process on failures the runtime cannot survive, and converts ANSI text to UTF-16.
 * FailCall adds the system's error text and hands over to FailWith, which shows the message and
 * exits; Widen reports its own failures the same way.
 */
#include "win32.h"

#include <atomic>
#include <climits>

#include "rt/message_box.h"
#include "runtime_thread.h"
#include "win32/error_text.h"

namespace rt::detail {

namespace {

constexpr UINT kFailureExitCode = 3;
// Shared by all threads: once one failure is being told, a second from any thread ends the process
// without another box.
std::atomic<bool> failing{false};

}  // namespace

void FailWith(std::string_view what) {
  // A failure while telling about one must not recurse: end at once then.
  if (!failing.exchange(true)) {
    OutputDebugStringA(std::string(what).c_str());
    Message(what, "Runtime error", ICON::Hand, BUTTON::Ok);
  }
  // Must come before ExitProcess, so that thread-end callbacks leave the thread table and its lock
  // alone.
  ProcessEnding();
  ExitProcess(kFailureExitCode);
}

void FailCall(std::string_view call) {
  // Read before anything else, since building the message may change the last error.
  const DWORD error = GetLastError();
  FailWith(std::string(call) + " failed:|" + win32::ErrorText(error));
}

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) FailWith("Widen: text too long.");
  const int size = static_cast<int>(text.size());
  // The first call only measures. With an explicit size no terminator is counted, so "abc" gives
  // 3; a size of 0 would be an error, hence the early return for empty text.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) FailCall("MultiByteToWideChar");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length) != length)
    FailCall("MultiByteToWideChar");
  return wide;
}

}  // namespace rt::detail
