#pragma once
// What the uninstaller tells a user who did not ask for silence: the system's own message
// boxes, titled "<product> Uninstall".
#include <windows.h>

#include <string>
#include <string_view>

namespace uninstall {

// A box with a stop sign and OK.
void ShowStop(std::wstring_view text);

// A box with the information icon and OK; with the exclamation mark when something stays.
void ShowDone(std::wstring_view text, bool something_stays);

// A question with OK and Cancel; true for OK.
bool AskOkCancel(std::wstring_view text);

// A warning with Retry and Cancel; true for Retry.
bool AskRetryCancel(std::wstring_view text);

// The system's words for an error code, as win32::ErrorText gives them.
std::wstring ErrorTextOf(DWORD code);

}  // namespace uninstall
