/*
 * Lists a process's visible top-level windows, picks those that fit a description and polls until
 * one appears or goes. Every look enumerates afresh, so nothing is remembered between polls, and
 * deadlines use the steady clock, which changes to the system time do not move. Failure messages
 * are built from the wanted description and the windows of the last look.
 */
#include "windriver/top_windows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "windriver/error.h"
#include "windriver/window_view.h"

namespace windriver {

namespace {

// Carries the wanted process id into the EnumWindows callback and the windows found back out.
struct Search {
  DWORD process_id;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == search.process_id && IsWindowVisible(hwnd)) search.found.push_back(hwnd);
  // TRUE keeps the enumeration going; FALSE would stop it at this window.
  return TRUE;
}

// All filled fields must match exactly, case included. The text comes last because it means
// reading the window's child controls, which the cheaper tests often spare.
bool Matches(HWND hwnd, const WindowMatch& match) {
  if (std::find(match.except.begin(), match.except.end(), hwnd) != match.except.end()) {
    return false;
  }
  if (!match.class_name.empty() && ClassNameOf(hwnd) != match.class_name) return false;
  if (!match.caption.empty() && TextOf(hwnd) != match.caption) return false;
  if (!match.text.empty() && ReadWindow(hwnd).Text() != match.text) return false;
  return true;
}

void Pause(PollInterval poll) {
  // The default 20000 microseconds become Sleep(20), and 1500 are cut to Sleep(1). An interval of
  // 500 goes to the loop below, which keeps a processor busy until the time is up.
  if (poll >= std::chrono::milliseconds(1)) {
    Sleep(static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(poll).count()));
    return;
  }
  const auto end = std::chrono::steady_clock::now() + poll;
  while (std::chrono::steady_clock::now() < end) YieldProcessor();
}

}  // namespace

std::string WindowMatch::Describe() const {
  std::string described = "a visible top-level window";
  if (!class_name.empty()) described += " of class " + Quoted(class_name);
  if (!caption.empty()) described += " with caption " + Quoted(caption);
  if (!text.empty()) described += " reading " + Quoted(text);
  if (!except.empty()) {
    // Only the number of excluded windows is given, as their handles would tell a reader little.
    described += " other than the " + std::to_string(except.size()) + " seen before";
  }
  return described;
}

std::vector<HWND> VisibleTopWindows(DWORD process_id) {
  Search search{process_id, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string DescribeWindows(const std::vector<HWND>& windows) {
  if (windows.empty()) return "no visible window";
  std::string text;
  for (HWND hwnd : windows) text += "\n  " + ReadWindow(hwnd).Describe();
  return text;
}

// Looks once and returns without waiting; with several matches, the one highest in z order wins.
HWND FindVisibleWindow(DWORD process_id, const WindowMatch& match) {
  for (HWND hwnd : VisibleTopWindows(process_id)) {
    if (Matches(hwnd, match)) return hwnd;
  }
  return nullptr;
}

HWND WaitForWindow(DWORD process_id, HANDLE process, const std::string& who,
                   const WindowMatch& match, Timeout timeout, PollInterval poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<HWND> windows = VisibleTopWindows(process_id);
    // The windows are looked at before the process and the clock, so even a zero time-out gets one
    // full look, and a window already there is returned rather than reported as late.
    for (HWND hwnd : windows) {
      if (Matches(hwnd, match)) return hwnd;
    }
    // Without this test, a program that crashed at its start would cost the whole time-out, and
    // the message would lack its exit code.
    if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process, &code);
      throw Error(who + " ended with exit code " + std::to_string(code) + " while waiting for " +
                  match.Describe());
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw Error(who + ": waited " + std::to_string(timeout.count()) + " ms for " +
                  match.Describe() + "; saw " + DescribeWindows(windows));
    }
    Pause(poll);
  }
}

bool WaitForWindowGone(HWND hwnd, Timeout timeout, PollInterval poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Hidden counts as gone, and so does a handle that was no window to begin with: both return true
  // without a pause.
  while (IsWindow(hwnd) && IsWindowVisible(hwnd)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pause(poll);
  }
  return true;
}

}  // namespace windriver
