#pragma once
// Finding the boxes and windows of a measured program, and pressing their buttons.
// Reading another process's windows needs no help from it, so the subject runs unchanged.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/clock.h"

namespace bench {

// The top-level windows of process pid that are visible now.
std::vector<HWND> VisibleTopWindows(DWORD pid);

// The window's own text.
std::string TextOf(HWND window);

// The child control of top whose text is text, mnemonic '&' ignored; null when none.
HWND FindControl(HWND top, std::string_view text);

// A visible top-level window of pid whose title or one of whose controls reads text.
HWND FindShown(DWORD pid, std::string_view text);

// The first visible top-level window of pid; null when none.
HWND FirstShown(DWORD pid);

// Presses the button of top labelled text (posted, so a modal box may end on its own
// thread's time). False when there is no such button.
bool PressButton(HWND top, std::string_view text);

// Polls probe every interval_us until it returns a non-null window or timeout_ms pass.
// The interval is spun rather than slept: Sleep's granularity would swamp short latencies.
template <typename Probe>
HWND WaitFor(Probe probe, double timeout_ms, double interval_us = 250.0) {
  const double deadline = NowMicros() + timeout_ms * 1000.0;
  for (;;) {
    if (HWND found = probe()) {
      return found;
    }
    if (NowMicros() > deadline) {
      return nullptr;
    }
    SpinMicros(interval_us);
  }
}

// Waits until window is gone or hidden; false after timeout_ms.
bool WaitGone(HWND window, double timeout_ms);

}  // namespace bench
