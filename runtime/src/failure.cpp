#include "failure.h"

#include <atomic>
#include <string>

#include "box_layout.h"
#include "rt/message_box.h"
#include "runtime_thread.h"
#include "win32/error_text.h"

namespace rt::detail {

namespace {

constexpr UINT kFailureExitCode = 3;
std::atomic<bool> failing{false};

// The same words for a console or a redirect that started the program, where a log keeps them
// after the box has gone; a program started from the desktop has no standard error, and then
// the box alone tells. Read as the box reads them (up to a NUL, "|" a line break only where it
// is a character of the code page), on one line. A convenience: what fails is let be, even the
// code page's lead bytes, without which the text goes as if single-byte.
void TellStandardError(std::string_view what) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  CPINFO code_page{};
  const box::LeadBytes lead_bytes = GetCPInfo(CP_ACP, &code_page)
                                        ? box::LeadBytesFromRanges(code_page.LeadByte)
                                        : box::LeadBytes{};
  std::string line = "Runtime error: " + box::DecodeText(box::UpToNul(what), lead_bytes);
  // No trail byte is below 0x40, so these are line breaks wherever they stand.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += "\r\n";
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
