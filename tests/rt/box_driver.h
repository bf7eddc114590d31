#pragma once
// Drives a runtime message box from another thread of the test, as automation or a screen
// reader would: finds it by its thread, then keys and clicks. windriver::ReadWindow reads it.
#include <windows.h>

#include <chrono>
#include <functional>

// The first visible, enabled top-level dialog of thread thread_id that is not except;
// null when none shows within the time-out.
HWND WaitForDialog(DWORD thread_id, HWND except = nullptr,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Key presses as the dialog's own loop gets them.
void PressKey(HWND box, WPARAM key);
void TypeChar(HWND box, char c);

// Runs Message-like work on this thread while driver runs on a second one with the
// dialog it found (null on time-out; then it presses the box's first button if any so the
// call returns). Returns what work returned.
long long WithBox(const std::function<long long()>& work, const std::function<void(HWND)>& driver,
                  HWND except = nullptr);
