#include "box_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <thread>

namespace {

struct Search {
  DWORD thread_id;
  HWND except;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  char name[16]{};
  if (GetWindowThreadProcessId(hwnd, nullptr) != search.thread_id || hwnd == search.except ||
      !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd) ||
      GetClassNameA(hwnd, name, sizeof name) == 0 || lstrcmpA(name, "#32770") != 0) {
    return TRUE;
  }
  search.found = hwnd;
  return FALSE;
}

HWND FocusNow(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) &&
      info.hwndFocus != nullptr && IsChild(box, info.hwndFocus))
    return info.hwndFocus;
  return nullptr;
}

// The box's focused control, once it has one: a box shows a moment before its focus is set,
// as a person would not notice. Tests run side by side on one display: while another
// program's window is active the dialog keeps its focus aside, and gives it back when it is
// activated again.
HWND FocusOf(HWND box) {
  for (int i = 0; i < 200; ++i) {
    if (HWND focus = FocusNow(box)) return focus;
    if (i == 20) SendMessageA(box, WM_ACTIVATE, WA_ACTIVE, 0);
    Sleep(10);
  }
  return box;
}

constexpr LPARAM kAltDown = LPARAM{1} << 29;

BOOL CALLBACK FindRuntimeError(HWND hwnd, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd) ||
      windriver::ClassNameOf(hwnd) != "#32770" || windriver::TextOf(hwnd) != "Runtime error")
    return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

}  // namespace

Labels ButtonTexts(const windriver::WindowView& view) {
  Labels texts;
  for (const windriver::ButtonView& button : view.buttons) texts.push_back(button.text);
  return texts;
}

int DefaultIndex(const windriver::WindowView& view) {
  for (std::size_t i = 0; i < view.buttons.size(); ++i) {
    if (view.buttons[i].is_default) return static_cast<int>(i);
  }
  return -1;
}

std::string RectText(const RECT& rect) {
  return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

RuntimeErrorWatch::RuntimeErrorWatch()
    : watcher_([this] {
        while (!done_) {
          HWND box = nullptr;
          EnumWindows(FindRuntimeError, reinterpret_cast<LPARAM>(&box));
          if (box != nullptr) {
            const windriver::WindowView view = windriver::ReadWindow(box);
            const std::string said = view.texts.empty() ? "" : view.texts[0];
            ADD_FAILURE() << "the runtime gave up: " << said;
            // The process ends with the box: say it where it cannot be lost first.
            std::fprintf(stderr, "the runtime gave up: %s\n", said.c_str());
            std::fflush(stdout);
            if (!view.buttons.empty()) PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

RuntimeErrorWatch::~RuntimeErrorWatch() {
  done_ = true;
  watcher_.join();
}

HWND WaitForDialog(DWORD thread_id, HWND except, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    Search search{thread_id, except, nullptr};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return nullptr;
}

void PressKey(HWND box, WPARAM key) {
  HWND focus = FocusOf(box);
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void MoveFocusWithKey(HWND box, WPARAM key) {
  HWND before = FocusOf(box);
  // A box that another test's window deactivated between the look at its focus and the key
  // has no focus when the key arrives, and the dialog moves from none: to its first control,
  // which may be the one it was on. A key that moves the focus always moves it from where it
  // is, so while it has not moved the key is pressed again, at most three times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    PressKey(box, key);
    // The dialog moves from the control the key came to, as from a real key's.
    for (int i = 0; i < 600; ++i) {
      HWND now = FocusNow(box);
      if (now != nullptr && now != before) return;
      Sleep(5);
    }
    if (FocusOf(box) != before) return;
  }
}

void TypeChar(HWND box, char c) {
  PostMessageA(FocusOf(box), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
}

void PressSystemKey(HWND box, WPARAM key) {
  HWND focus = FocusOf(box);
  PostMessageA(focus, WM_SYSKEYDOWN, key, 1 | kAltDown);
  PostMessageA(focus, WM_SYSKEYUP, key, static_cast<LPARAM>(0xC0000001u) | kAltDown);
}

void TypeSystemChar(HWND box, char c) {
  PostMessageA(FocusOf(box), WM_SYSCHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)),
               1 | kAltDown);
}

HeldKey::HeldKey(HWND box, int key) : box_thread_(GetWindowThreadProcessId(box, nullptr)) {
  AttachThreadInput(GetCurrentThreadId(), box_thread_, TRUE);
  GetKeyboardState(before_);
  BYTE keys[256];
  std::copy(std::begin(before_), std::end(before_), keys);
  keys[key] = 0x80;
  SetKeyboardState(keys);
}

HeldKey::~HeldKey() {
  SetKeyboardState(before_);
  AttachThreadInput(GetCurrentThreadId(), box_thread_, FALSE);
}

long long WithBox(const std::function<long long()>& work, const std::function<void(HWND)>& driver,
                  HWND except) {
  const DWORD thread_id = GetCurrentThreadId();
  std::thread helper([&] {
    HWND box = WaitForDialog(thread_id, except);
    driver(box);
    // A driver that gave up early must not leave the test hanging in the box.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (box != nullptr && IsWindow(box) && IsWindowVisible(box) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (box != nullptr && IsWindow(box) && IsWindowVisible(box)) {
      if (HWND first = FindWindowExA(box, nullptr, "Button", nullptr))
        PostMessageA(first, BM_CLICK, 0, 0);
    }
  });
  const long long result = work();
  helper.join();
  return result;
}
