#pragma once
// Drives a runtime message box from another thread, as automation or a screen reader
// sees it: a top-level dialog of standard controls.
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct BoxView {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  std::string caption;
  std::wstring wide_caption;
  std::vector<std::string> texts;  // Static controls other than icons, in tab order
  std::vector<std::wstring> wide_texts;
  std::vector<RECT> text_rects;  // in screen coordinates, as texts
  bool has_icon = false;
  std::vector<std::string> buttons;  // labels, left to right
  std::vector<HWND> button_handles;
  std::vector<int> button_ids;
  std::vector<RECT> button_rects;  // in screen coordinates, left to right
  int default_button = -1;         // index of the one with BS_DEFPUSHBUTTON, -1: none
  int default_id = 0;              // DM_GETDEFID
  RECT rect{};
  RECT client{};  // the client area in screen coordinates
};

// The first visible, enabled top-level dialog of thread thread_id that is not except;
// null when none shows within the time-out.
HWND WaitForDialog(DWORD thread_id, HWND except = nullptr,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

BoxView ReadBox(HWND box);

// Key presses as the dialog's own loop gets them.
void PressKey(HWND box, WPARAM key);
void TypeChar(HWND box, char c);

// Runs Message-like work on this thread while driver runs on a second one with the
// dialog it found (null on time-out; then it presses the box's first button if any so the
// call returns). Returns what work returned.
long long WithBox(const std::function<long long()>& work, const std::function<void(HWND)>& driver,
                  HWND except = nullptr);
