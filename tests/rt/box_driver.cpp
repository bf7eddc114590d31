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

std::string TextOf(HWND hwnd) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring WideTextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

RECT ScreenRect(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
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

BoxView ReadBox(HWND box) {
  BoxView view;
  view.hwnd = box;
  view.owner = GetWindow(box, GW_OWNER);
  view.caption = TextOf(box);
  view.wide_caption = WideTextOf(box);
  GetWindowRect(box, &view.rect);
  GetClientRect(box, &view.client);
  MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&view.client), 2);
  view.default_id = LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0));
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16]{};
    GetClassNameA(child, name, sizeof name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    if (lstrcmpiA(name, "Static") == 0) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        view.has_icon = view.has_icon || SendMessageA(child, STM_GETICON, 0, 0) != 0;
      } else {
        view.texts.push_back(TextOf(child));
        view.wide_texts.push_back(WideTextOf(child));
        view.text_rects.push_back(ScreenRect(child));
      }
    } else if (lstrcmpiA(name, "Button") == 0) {
      if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        view.default_button = static_cast<int>(view.buttons.size());
      view.buttons.push_back(TextOf(child));
      view.button_handles.push_back(child);
    }
  }
  // Left to right, whatever the z-order.
  for (std::size_t i = 0; i < view.button_handles.size(); ++i) {
    for (std::size_t j = i + 1; j < view.button_handles.size(); ++j) {
      RECT a{}, b{};
      GetWindowRect(view.button_handles[i], &a);
      GetWindowRect(view.button_handles[j], &b);
      if (b.left < a.left) {
        std::swap(view.button_handles[i], view.button_handles[j]);
        std::swap(view.buttons[i], view.buttons[j]);
        if (view.default_button == static_cast<int>(i)) {
          view.default_button = static_cast<int>(j);
        } else if (view.default_button == static_cast<int>(j)) {
          view.default_button = static_cast<int>(i);
        }
      }
    }
  }
  for (HWND button : view.button_handles) {
    view.button_ids.push_back(GetDlgCtrlID(button));
    view.button_rects.push_back(ScreenRect(button));
  }
  return view;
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
