#pragma once
// What a user (or the session) does to a window: press a button, close it, end the session.
#include <windows.h>

#include <optional>
#include <string>

#include "windriver/top_windows.h"

namespace windriver {

// Presses the push button labelled label (mnemonic marks ignored) with a posted BM_CLICK: a
// button that opens another modal box would block a sent one. Throws Error naming the
// buttons there are when none has that label.
void PressButton(HWND window, const std::string& label);

// Posts WM_CLOSE, as the caption's close button does.
void PostClose(HWND window);

// True when the window's thread answers a WM_NULL within the time-out: it is not hung.
bool Answers(HWND window, Timeout timeout = Timeout{5000});

// Sends WM_QUERYENDSESSION (lparam as the session passes it); the window's answer, or nullopt
// when it did not answer within the time-out.
std::optional<LRESULT> SendQueryEndSession(HWND window, LPARAM reason = 0,
                                           Timeout timeout = kDefaultTimeout);

// Sends WM_ENDSESSION with ending TRUE or FALSE; false when it was not handled in time.
bool SendEndSession(HWND window, bool ending, LPARAM reason = 0, Timeout timeout = kDefaultTimeout);

}  // namespace windriver
