#pragma once
// The system's words for an error code, for messages that tell a person why a call failed.
#include <windows.h>

#include <string>

namespace win32 {

// The system's text for code without its trailing line break, then the code itself:
// "Access denied. (error 5)". A code the system has no text for reads "unknown error (error N)";
// 0, which some calls leave when they fail, reads "no error code was given".
std::string ErrorText(DWORD code);

}  // namespace win32
