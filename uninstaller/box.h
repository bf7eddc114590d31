#pragma once
// What the starter tells a user who did not ask for silence.
#include <windows.h>

#include <string>
#include <string_view>

namespace uninstall {

// A box with a stop sign, titled as the uninstaller's own boxes are.
void ShowStop(std::wstring_view text);

// The system's words for an error code, as win32::ErrorText gives them.
std::wstring ErrorTextOf(DWORD code);

}  // namespace uninstall
