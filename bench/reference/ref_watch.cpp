// The least a program can do to show a box for each size change in a directory: a wait
// thread on a change notification posts to a window, whose procedure shows MessageBoxA.
// The directory is the command line (default c:\mydownloads).
#include <windows.h>

#include <string>

#include "win32/unique_handle.h"

namespace {

constexpr UINT kChanged = WM_APP + 1;
constexpr char kClassName[] = "RefWatchWindow";

struct Watch {
  HANDLE notification;
  HANDLE stop;
  HWND window;
};

DWORD WINAPI WaitForChanges(LPVOID parameter) {
  const Watch watch = *static_cast<const Watch*>(parameter);
  const HANDLE handles[2] = {watch.notification, watch.stop};
  while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
    PostMessageA(watch.window, kChanged, 0, 0);
    FindNextChangeNotification(watch.notification);
  }
  return 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kChanged:
      MessageBoxA(window, "FileChanged", "", MB_OK);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): the entry point's signature is the system's.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  const std::string directory =
      command_line != nullptr && *command_line != '\0' ? command_line : "c:\\mydownloads";

  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  if (RegisterClassA(&window_class) == 0) {
    return 1;
  }
  HWND window =
      CreateWindowExA(0, kClassName, "Reference Watch Window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 300, 120, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return 1;
  }
  const win32::UniqueChangeNotification notification(
      FindFirstChangeNotificationA(directory.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE));
  const win32::UniqueKernelHandle stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!notification || !stop) {
    return 1;
  }
  Watch watch{notification.get(), stop.get(), window};
  // Declared last, so closed first: the thread, then the stop event, then the notification.
  const win32::UniqueKernelHandle thread(
      CreateThread(nullptr, 0, WaitForChanges, &watch, 0, nullptr));
  if (!thread) {
    return 1;
  }
  ShowWindow(window, SW_SHOWNORMAL);

  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }

  SetEvent(stop.get());
  WaitForSingleObject(thread.get(), INFINITE);
  return 0;
}
