#pragma once
// Finding a process's visible top-level windows, and waiting for one to appear or go.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace windriver {

using Timeout = std::chrono::milliseconds;
inline constexpr Timeout kDefaultTimeout{20000};

// How often a wait looks again. Under a millisecond the wait spins rather than sleeps, for
// callers that time what they wait for: Sleep's granularity would swamp short latencies.
using PollInterval = std::chrono::microseconds;
inline constexpr PollInterval kDefaultPoll{20000};

// What a wanted window must have; empty fields match anything.
struct WindowMatch {
  std::string class_name{};
  std::string caption{};
  std::string text{};          // the box's message: its text Statics joined (WindowView::Text)
  std::vector<HWND> except{};  // windows already seen that do not count

  std::string Describe() const;
};

// The visible top-level windows of process process_id, in z order.
std::vector<HWND> VisibleTopWindows(DWORD process_id);

// The first visible top-level window of process_id that matches; null when none does now.
HWND FindVisibleWindow(DWORD process_id, const WindowMatch& match);

// Waits for a visible top-level window of process_id that matches. who names the process in
// the failure message. When process is given, its end stops the wait at once. Throws Error
// saying what was awaited and which windows were seen.
HWND WaitForWindow(DWORD process_id, HANDLE process, const std::string& who,
                   const WindowMatch& match, Timeout timeout = kDefaultTimeout,
                   PollInterval poll = kDefaultPoll);

// Waits until hwnd is destroyed or hidden; false on time-out.
bool WaitForWindowGone(HWND hwnd, Timeout timeout = kDefaultTimeout,
                       PollInterval poll = kDefaultPoll);

// Each window on its own line, for failure messages.
std::string DescribeWindows(const std::vector<HWND>& windows);

}  // namespace windriver
