/*
 * Finds another process's windows through the Win32 enumeration calls and acts on them. Each
 * search passes a struct on its own stack through LPARAM, which works because the enumeration ends
 * before the call returns. FindShown and FirstShown start from the visible top-level windows,
 * while FindControl looks through one window's children.
 */
#include <windows.h>

#include "bench/windows.h"

namespace bench {
namespace {

std::string WithoutMnemonic(std::string text) {
  std::erase(text, '&');
  return text;
}

struct TopSearch {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectVisibleTop(HWND window, LPARAM state) {
  auto* search = reinterpret_cast<TopSearch*>(state);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->pid && IsWindowVisible(window)) {
    search->found.push_back(window);
  }
  // Going on after a match is what collects all windows of the process, not just the first.
  return TRUE;
}

struct ControlSearch {
  std::string_view text;
  HWND found;
};

BOOL CALLBACK MatchControl(HWND window, LPARAM state) {
  auto* search = reinterpret_cast<ControlSearch*>(state);
  // Only the control's text loses its '&', so callers ask for "OK" to find "&OK".
  if (WithoutMnemonic(TextOf(window)) == search->text) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> VisibleTopWindows(DWORD pid) {
  TopSearch search{pid, {}};
  EnumWindows(CollectVisibleTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string TextOf(HWND window) {
  // Longer texts are cut to 511 characters, so they never equal a longer search text.
  char text[512]{};
  const int length = GetWindowTextA(window, text, static_cast<int>(sizeof text));
  return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

HWND FindControl(HWND top, std::string_view text) {
  ControlSearch search{text, nullptr};
  EnumChildWindows(top, MatchControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindShown(DWORD pid, std::string_view text) {
  for (HWND top : VisibleTopWindows(pid)) {
    // The title is compared as it stands, '&' included, before any control is tried.
    if (TextOf(top) == text || FindControl(top, text) != nullptr) {
      return top;
    }
  }
  return nullptr;
}

HWND FirstShown(DWORD pid) {
  const std::vector<HWND> shown = VisibleTopWindows(pid);
  return shown.empty() ? nullptr : shown.front();
}

bool PressButton(HWND top, std::string_view text) {
  HWND button = FindControl(top, text);
  return button != nullptr && PostMessageA(button, BM_CLICK, 0, 0) != FALSE;
}

bool WaitGone(HWND window, double timeout_ms) {
  const double deadline = NowMicros() + timeout_ms * 1000.0;
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (NowMicros() > deadline) {
      return false;
    }
    // Sleeping leaves the processor to the closing program, at the price of a result no finer than
    // Sleep's granularity.
    Sleep(1);
  }
  return true;
}

}  // namespace bench
