#include "win32.h"

#include <atomic>
#include <climits>

#include "rt/message_box.h"

namespace rt::detail {

namespace {

constexpr UINT kFailureExitCode = 3;
std::atomic<bool> failing{false};

}  // namespace

std::string SystemErrorText(DWORD error) {
  // Some calls fail without setting an error code; the system's text for 0 reads as if
  // nothing had gone wrong.
  if (error == ERROR_SUCCESS) return "no error code was given";
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  if (result.empty()) result = "unknown error";
  return result + " (error " + std::to_string(error) + ")";
}

void FailWith(std::string_view what) {
  // A failure while telling about one must not recurse: end at once then.
  if (!failing.exchange(true)) {
    OutputDebugStringA(std::string(what).c_str());
    Message(what, "Runtime error", ICON::Hand, BUTTON::Ok);
  }
  ExitProcess(kFailureExitCode);
}

void FailCall(std::string_view call) {
  const DWORD error = GetLastError();
  FailWith(std::string(call) + " failed:|" + SystemErrorText(error));
}

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) FailWith("Widen: text too long.");
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) FailCall("MultiByteToWideChar");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length) != length)
    FailCall("MultiByteToWideChar");
  return wide;
}

}  // namespace rt::detail
