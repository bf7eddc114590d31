#include "box_driver.h"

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

HWND FocusOf(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) &&
      info.hwndFocus != nullptr && IsChild(box, info.hwndFocus)) {
    return info.hwndFocus;
  }
  return box;
}

}  // namespace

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

void TypeChar(HWND box, char c) {
  PostMessageA(FocusOf(box), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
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
