#pragma once
// Drives a runtime message box from another thread of the test, as automation or a screen
// reader would: finds it by its thread, then keys and clicks. windriver::ReadWindow reads it.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "windriver/window_view.h"

// The first visible, enabled top-level dialog of thread thread_id that is not except;
// null when none shows within the time-out.
HWND WaitForDialog(DWORD thread_id, HWND except = nullptr,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Key presses as the dialog's own loop gets them, sent to its focused control. The box is
// given its focus back first when another program's window has taken it.
void PressKey(HWND box, WPARAM key);
void TypeChar(HWND box, char c);
// Tab or an arrow key, pressed and then given time to move the focus.
void MoveFocusWithKey(HWND box, WPARAM key);
// The same with Alt held: Alt+F4, Alt+letter.
void PressSystemKey(HWND box, WPARAM key);
void TypeSystemChar(HWND box, char c);

// Holds key down (VK_CONTROL, say) as the box's thread sees it, by sharing its input
// state, until released.
class HeldKey {
 public:
  HeldKey(HWND box, int key);
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;
  ~HeldKey();

 private:
  DWORD box_thread_;
  BYTE before_[256]{};
};

// Runs Message-like work on this thread while driver runs on a second one with the
// dialog it found (null on time-out; then it presses the box's first button if any so the
// call returns). Returns what work returned.
long long WithBox(const std::function<long long()>& work, const std::function<void(HWND)>& driver,
                  HWND except = nullptr);

using Labels = std::vector<std::string>;

// The buttons' texts, '&' marks included, left to right.
Labels ButtonTexts(const windriver::WindowView& view);
// Which button is marked default, -1 when none is.
int DefaultIndex(const windriver::WindowView& view);
// A rectangle as text, for failure messages.
std::string RectText(const RECT& rect);

// While it lives, a "Runtime error" box of this process counts as a failure of the test: its
// text is reported and its button pressed, so that a runtime that gives up ends the test at
// once (with its exit code 3) instead of waiting in the box.
class RuntimeErrorWatch {
 public:
  RuntimeErrorWatch();
  RuntimeErrorWatch(const RuntimeErrorWatch&) = delete;
  RuntimeErrorWatch& operator=(const RuntimeErrorWatch&) = delete;
  ~RuntimeErrorWatch();

 private:
  std::atomic<bool> done_{false};
  std::thread watcher_;
};
