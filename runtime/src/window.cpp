// Windows from stored dialog definitions, their event loop and their properties.
//
// A window is a modeless dialog. Its class procedure is the system dialog procedure,
// which calls WindowDialogProc: so a procedure installed through PROP::WndProc sees every
// message first, and hands it on with CallWindowProcA to what it read before.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "rt/events.h"
#include "rt/threads.h"
#include "rt/window.h"
#include "runtime_thread.h"
#include "win32.h"
#include "window_impl.h"

namespace rt {

namespace {

using detail::FailCall;
using detail::RuntimeThread;

struct LoopState {
  QueuedEvent current;
  bool running = false;
};

thread_local LoopState loop;

struct Target {
  Window* window = nullptr;
  LONG thread = 0;
};

thread_local Target target;

// Offsets of the style fields in the two template layouts.
constexpr std::size_t kExStyleOffsetEx = 8, kStyleOffsetEx = 12;  // DLGTEMPLATEEX
constexpr std::size_t kStyleOffset = 0, kExStyleOffset = 4;       // DLGTEMPLATE

DWORD ReadDword(const std::vector<DWORD>& data, std::size_t offset) {
  DWORD value;
  std::memcpy(&value, reinterpret_cast<const char*>(data.data()) + offset, sizeof value);
  return value;
}

void WriteDword(std::vector<DWORD>& data, std::size_t offset, DWORD value) {
  std::memcpy(reinterpret_cast<char*>(data.data()) + offset, &value, sizeof value);
}

// A top-level popup on the taskbar, shown by Open once it is centred.
void AdjustDefinition(std::vector<DWORD>& data) {
  WORD head[2];
  std::memcpy(head, data.data(), sizeof head);
  const bool extended = head[0] == 1 && head[1] == 0xFFFF;
  const std::size_t style_at = extended ? kStyleOffsetEx : kStyleOffset;
  const std::size_t ex_style_at = extended ? kExStyleOffsetEx : kExStyleOffset;
  DWORD style = ReadDword(data, style_at);
  style &= ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD | DS_CONTROL);
  style |= WS_POPUP;
  WriteDword(data, style_at, style);
  WriteDword(data, ex_style_at, ReadDword(data, ex_style_at) | WS_EX_APPWINDOW);
}

std::vector<DWORD> LoadDefinition(const char* name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (resource == nullptr) FailCall("FindResourceA (window definition)");
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == nullptr || size == 0) FailCall("LoadResource (window definition)");
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) FailCall("LockResource (window definition)");
  std::vector<DWORD> data((size + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  std::memcpy(data.data(), bytes, size);
  return data;
}

void CentreOnWorkArea(HWND hwnd) {
  RECT work{}, rect{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) FailCall("SystemParametersInfoA");
  if (!GetWindowRect(hwnd, &rect)) FailCall("GetWindowRect");
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int x = std::max<int>(work.left, work.left + (work.right - work.left - width) / 2);
  const int y = std::max<int>(work.top, work.top + (work.bottom - work.top - height) / 2);
  if (!SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    FailCall("SetWindowPos");
}

// A window's own events fold, so a flood of its messages (WM_CLOSE or WM_COMMAND posted by
// another program, say) cannot grow the queue: a second CloseWindow or CloseDown waiting
// says nothing the first does not, and presses of one button beyond a person's quick
// presses add nothing the loop has not yet to read. So they are never refused for room.
constexpr std::size_t kWaitingPresses = 10;

void Deliver(Window* window, LONG event, LONG control) {
  if (window == nullptr || !window->owner) return;
  const std::size_t enough = event == EVENT::Accepted ? kWaitingPresses : 1;
  window->owner->queue.PushOwnUnlessWaiting({event, control, window}, enough);
}

bool IsPushButton(HWND control) {
  char name[16];
  if (control == nullptr || GetClassNameA(control, name, sizeof name) == 0) return false;
  if (lstrcmpiA(name, "Button") != 0) return false;
  const auto type = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE)) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// A closed window's own events (OpenWindow, Accepted, CloseWindow from its close box) go
// with it, so a later loop of the thread never sees them; posted events stay.
void Forget(Window* window) {
  if (window == nullptr || window->hwnd == nullptr) return;
  std::lock_guard lock(detail::RegistryLock());
  if (window->owner) {
    std::erase(window->owner->open_windows, window);
    window->owner->queue.RemoveFrom(window);
  }
  window->hwnd = nullptr;
  window->owner.reset();
}

INT_PTR CALLBACK WindowDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    return TRUE;
  }
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  switch (message) {
    case WM_COMMAND: {
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      const int id = LOWORD(wparam);
      // Enter and Escape arrive without a control handle: they count only when the
      // window has a push button with that id.
      HWND control = lparam != 0 ? reinterpret_cast<HWND>(lparam) : GetDlgItem(hwnd, id);
      if (IsPushButton(control)) Deliver(window, EVENT::Accepted, id);
      return TRUE;
    }
    case WM_CLOSE:
      // The program decides: it closes the window after its loop.
      Deliver(window, EVENT::CloseWindow, 0);
      return TRUE;
    case WM_QUERYENDSESSION:
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != 0) {
        Deliver(window, EVENT::CloseDown, 0);
        Deliver(window, EVENT::CloseWindow, 0);
      }
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
      return TRUE;
    case WM_DESTROY:
      Forget(window);
      return FALSE;
    default:
      return FALSE;
  }
}

bool IsOwnDialogMessage(RuntimeThread& thread, MSG& msg) {
  HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root == nullptr) return false;
  bool ours = false;
  {
    std::lock_guard lock(detail::RegistryLock());
    for (const Window* window : thread.open_windows) ours = ours || window->hwnd == root;
  }
  return ours && IsDialogMessageA(root, &msg);
}

// Dispatches window messages until none is left or an event has been queued.
void PumpMessages(RuntimeThread& thread) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT && !IsOwnDialogMessage(thread, msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (thread.queue.Size() > 0) return;
  }
}

QueuedEvent WaitForEvent(RuntimeThread& thread) {
  for (;;) {
    if (auto event = thread.queue.TryPop()) return *event;
    HANDLE wake = thread.wake.get();
    const DWORD result =
        MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED) FailCall("MsgWaitForMultipleObjectsEx");
    if (result == WAIT_OBJECT_0 + 1) PumpMessages(thread);
  }
}

HWND TargetWindow() {
  if (target.window != nullptr) return target.window->hwnd;
  const LONG number =
      target.thread >= 1 && target.thread <= kMaxThreads ? target.thread : ThreadNumber();
  return detail::LastOpenedWindow(number);
}

HWND TargetControl(LONG control) {
  HWND hwnd = TargetWindow();
  if (hwnd == nullptr || control == 0) return hwnd;
  return GetDlgItem(hwnd, control);
}

}  // namespace

void BindWindow(Window** window, const char* definition_name, const char* /*structure_name*/,
                LONG /*flags*/) {
  if (window == nullptr) detail::FailWith("BindWindow: no place to store the window.");
  auto bound = std::make_unique<Window>();
  bound->definition = LoadDefinition(definition_name);
  AdjustDefinition(bound->definition);
  *window = bound.release();
}

void ReleaseWindow(Window** window) {
  if (window == nullptr || *window == nullptr) return;
  Close(*window);
  if (target.window == *window) target = {};
  delete *window;
  *window = nullptr;
}

void Open(Window* window) {
  if (window == nullptr || window->hwnd != nullptr) return;
  RuntimeThread& thread = detail::RequireCurrentThread();
  HWND hwnd = CreateDialogIndirectParamA(
      GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(window->definition.data()),
      nullptr, WindowDialogProc, reinterpret_cast<LPARAM>(window));
  if (hwnd == nullptr) FailCall("CreateDialogIndirectParamA");
  auto owner = detail::FindThread(thread.number);
  {
    std::lock_guard lock(detail::RegistryLock());
    window->hwnd = hwnd;
    window->owner = std::move(owner);
    thread.open_windows.push_back(window);
  }
  CentreOnWorkArea(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  thread.queue.PushOwnUnlessWaiting({EVENT::OpenWindow, 0, window}, 1);
}

void Close(Window* window) {
  if (window == nullptr || window->hwnd == nullptr) return;
  if (IsWindow(window->hwnd) && !DestroyWindow(window->hwnd)) FailCall("DestroyWindow");
  Forget(window);  // also when a replaced procedure kept WM_DESTROY from us
}

void LoopStart() {
  RuntimeThread& thread = detail::RequireCurrentThread();
  loop.running = true;
  loop.current = WaitForEvent(thread);
}

LONG Event() { return loop.current.event; }
LONG Control() { return loop.current.control; }

LONG EndPass(LONG /*flag*/) {
  if (loop.current.event == EVENT::CloseWindow || !loop.running) {
    loop = {};
    return 1;
  }
  loop.current = WaitForEvent(detail::RequireCurrentThread());
  return 0;
}

void SetTarget(Window* window, LONG thread) { target = {window, thread}; }

HandleValue GetProperty(LONG property, LONG control) {
  HWND hwnd = TargetControl(control);
  if (hwnd == nullptr) return 0;
  switch (property) {
    case PROP::Handle:
      return reinterpret_cast<HandleValue>(hwnd);
    case PROP::WndProc:
      return static_cast<HandleValue>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    default:
      return 0;
  }
}

void SetProperty(LONG property, LONG control, HandleValue value) {
  HWND hwnd = TargetControl(control);
  if (hwnd == nullptr || property != PROP::WndProc || value == 0) return;
  SetLastError(ERROR_SUCCESS);
  if (SetWindowLongPtrA(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(value)) == 0 &&
      GetLastError() != ERROR_SUCCESS) {
    FailCall("SetWindowLongPtrA (GWLP_WNDPROC)");
  }
}

}  // namespace rt

namespace rt::detail {

void CloseThreadWindows() {
  RuntimeThread* thread = CurrentThread();
  if (thread == nullptr) return;
  std::vector<Window*> open;
  {
    std::lock_guard lock(RegistryLock());
    open = thread->open_windows;
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it) Close(*it);
}

void ResetThreadLoop() {
  if (RuntimeThread* thread = CurrentThread()) thread->queue.Clear();
  loop = {};
}

}  // namespace rt::detail
