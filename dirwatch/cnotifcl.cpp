#include "cnotifcl.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace GLO {
rt::KeyedList<HWNDQ_RECORD, &HWNDQ_RECORD::HWND> HWNDQ;
}  // namespace GLO

rt::BYTE STOPHWNDQ = 0;

namespace cnotifcl {
namespace {

// The list lock. A CRITICAL_SECTION is recursive, which the same-thread re-entry of
// SUBCLASSPROC during INIT's and KILL's list work needs.
struct ModuleLock {
  CRITICAL_SECTION section;
  ModuleLock() { InitializeCriticalSection(&section); }
  ~ModuleLock() { DeleteCriticalSection(&section); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

ModuleLock& Lock() {
  static ModuleLock lock;
  return lock;
}

// Waits for thread to end while still handling messages sent to the calling thread: the
// thread may be inside SendMessageA to this very thread, and must be let through. Sent
// messages are handled before each wait too: the wait wakes only for ones that arrive after
// the queue was last looked at, so one already pending would otherwise never wake it.
void JoinServicingSentMessages(HANDLE thread) {
  for (;;) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woken != WAIT_OBJECT_0 + 1) return;  // ended, or the wait failed: never spin
  }
}

// The system names a registered message by at most 255 characters. A longer path is named
// by its first characters, a '|' (which no path holds, so no shorter path's own name can be
// the same) and a hash of the whole text: the same path gives the same message in every
// process. The hash ignores ASCII case, as the system's names do.
UINT RegisterPathMessage(const char* path) {
  constexpr std::size_t kMaxName = 255;
  const std::size_t length = std::strlen(path);
  if (length <= kMaxName) return RegisterWindowMessageA(path);
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(path[i])));
    hash *= 1099511628211ull;
  }
  char digits[17];
  // NOLINTNEXTLINE(cert-err33-c): sixteen hex digits always fit the buffer.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  std::string name(path, kMaxName - 1 - 16);
  name += '|';
  name += digits;
  return RegisterWindowMessageA(name.c_str());
}

}  // namespace

ListLock::ListLock() { EnterCriticalSection(&Lock().section); }
ListLock::~ListLock() { LeaveCriticalSection(&Lock().section); }

void ModuleRoutine(rt::LONG flag) {
  if (flag == 0) return;
  ListLock lock;
  GLO::HWNDQ.Free();
}

}  // namespace cnotifcl

rt::BYTE CNOTIFCLTYPE::INIT(rt::LONG PCWTHREAD, rt::LONG PCWEVENT, const char* PTARGETDIR,
                            rt::LONG PNOTIFTYPE, rt::LONG PWATCHSUBTREE, rt::LONG PAUTORESET) {
  // A failure after the stop event exists releases it too: KILL's thread block needs a
  // thread as well, so the event would stay open until the next INIT.
  const auto fail = [this]() -> rt::BYTE {
    KILL();
    if (WAITSTRUCT.HEVENT != nullptr) {
      CloseHandle(WAITSTRUCT.HEVENT);
      WAITSTRUCT.HEVENT = nullptr;
    }
    return 3;
  };

  // An instance still watching gives up what it holds first, as KILL does: clearing it alone
  // would leave its wait thread, its handles and its window's hook behind.
  KILL();
  rt::Clear(*this);
  // Message 0 is WM_NULL, which the system and tools send to any window to see it answer.
  WAITSTRUCT.WMSG = static_cast<rt::LONG>(cnotifcl::RegisterPathMessage(PTARGETDIR));
  if (WAITSTRUCT.WMSG == 0) return fail();
  rt::SetTarget(nullptr, PCWTHREAD);
  WAITSTRUCT.HWND = reinterpret_cast<::HWND>(rt::GetProperty(rt::PROP::Handle));
  WAITSTRUCT.AUTORESET = PAUTORESET;
  const auto SAVEDPROC = reinterpret_cast<WNDPROC>(rt::GetProperty(rt::PROP::WndProc));
  // A window hooked already (by another instance: it is on SUBCLASSPROC, or has its entry
  // under a procedure put on top later) is not hooked twice: its SAVEDPROC would be
  // SUBCLASSPROC, and the first KILL would take the other instance's entry.
  bool hooked = SAVEDPROC == &SUBCLASSPROC;
  if (WAITSTRUCT.HWND != nullptr && SAVEDPROC != nullptr && !hooked) {
    cnotifcl::ListLock lock;
    STOPHWNDQ = 1;
    GLO::HWNDQ.buffer.HWND = WAITSTRUCT.HWND;
    GLO::HWNDQ.Get();
    hooked = rt::ErrorCode() == 0;
    if (!hooked) {
      GLO::HWNDQ.buffer.HWND = WAITSTRUCT.HWND;
      GLO::HWNDQ.buffer.WMSG = WAITSTRUCT.WMSG;
      GLO::HWNDQ.buffer.CWEVENT = PCWEVENT;
      GLO::HWNDQ.buffer.CWTHREAD = PCWTHREAD;
      GLO::HWNDQ.buffer.SAVEDPROC = SAVEDPROC;
      GLO::HWNDQ.Add();
    }
    STOPHWNDQ = 0;
  }
  if (WAITSTRUCT.HWND == nullptr || SAVEDPROC == nullptr || hooked) {
    // No window to hook, none whose messages could go on, or one hooked already: the list
    // and the window stay as they are.
    rt::SetTarget(nullptr, 0);
    WAITSTRUCT.HWND = nullptr;
    return fail();
  }

  rt::SetProperty(rt::PROP::WndProc, 0, reinterpret_cast<rt::HandleValue>(&SUBCLASSPROC));
  rt::SetTarget(nullptr, 0);

  WAITSTRUCT.HEVENT = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (WAITSTRUCT.HEVENT == nullptr) return fail();

  WAITSTRUCT.NOTIFHANDLE = FindFirstChangeNotificationA(
      PTARGETDIR, PWATCHSUBTREE != 0 ? TRUE : FALSE, static_cast<DWORD>(PNOTIFTYPE));
  if (WAITSTRUCT.NOTIFHANDLE == INVALID_HANDLE_VALUE) return fail();

  // A first commitment of 256 bytes, which the system rounds up to a page: the thread needs
  // little. No creation flags: it runs at once.
  constexpr SIZE_T kWaitThreadStackSize = 256;
  DWORD THREADID = 0;
  THREADHANDLE = CreateThread(nullptr, kWaitThreadStackSize, &WAITPROC, &WAITSTRUCT, 0, &THREADID);
  if (THREADHANDLE == nullptr) return fail();

  return 0;
}

void CNOTIFCLTYPE::KILL() {
  if (WAITSTRUCT.HWND != nullptr) {
    cnotifcl::ListLock lock;
    STOPHWNDQ = 1;
    GLO::HWNDQ.buffer.HWND = WAITSTRUCT.HWND;
    GLO::HWNDQ.Get();
    if (rt::ErrorCode() == 0) {
      // On the hooked window itself: the caller's current target may be another window.
      SetWindowLongPtrA(WAITSTRUCT.HWND, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(GLO::HWNDQ.buffer.SAVEDPROC));
      GLO::HWNDQ.DeleteCurrent();
    }
    STOPHWNDQ = 0;
  }

  if (THREADHANDLE != nullptr && WAITSTRUCT.HEVENT != nullptr) {
    SetEvent(WAITSTRUCT.HEVENT);
    // The thread still uses both handles and the notification until it has returned.
    cnotifcl::JoinServicingSentMessages(THREADHANDLE);
    CloseHandle(THREADHANDLE);
    CloseHandle(WAITSTRUCT.HEVENT);
    THREADHANDLE = nullptr;
    WAITSTRUCT.HEVENT = nullptr;
  }
  // Only now: a wait thread that has just started may still be copying the group.
  WAITSTRUCT.HWND = nullptr;

  if (WAITSTRUCT.NOTIFHANDLE != nullptr) {
    // A failed open left INVALID_HANDLE_VALUE, which is no notification to close.
    if (WAITSTRUCT.NOTIFHANDLE != INVALID_HANDLE_VALUE) {
      FindCloseChangeNotification(WAITSTRUCT.NOTIFHANDLE);
    }
    WAITSTRUCT.NOTIFHANDLE = nullptr;
  }
}

DWORD WINAPI CNOTIFCLTYPE::WAITPROC(LPVOID LPWAITSTRUCT) {
  WAITSTRUCT_GROUP LOC_WAITSTRUCT;
  rt::Clear(LOC_WAITSTRUCT);
  rt::Copy(&LOC_WAITSTRUCT, LPWAITSTRUCT, sizeof LOC_WAITSTRUCT);

  // The first two fields are the wait array: index 0 the notification, 1 the stop event.
  // When both are signalled the wait reports the notification, whose message goes first.
  while (WaitForMultipleObjects(2, &LOC_WAITSTRUCT.NOTIFHANDLE, FALSE, INFINITE) == WAIT_OBJECT_0) {
    SendMessageA(LOC_WAITSTRUCT.HWND, static_cast<UINT>(LOC_WAITSTRUCT.WMSG), 0, 0);
    if (LOC_WAITSTRUCT.AUTORESET == 0) break;
    // A writer that never pauses keeps the notification signalled, so the wait would report
    // it again and again over a stop: a stop set by now ends the thread before the next wait,
    // and at most one message follows it.
    if (WaitForSingleObject(LOC_WAITSTRUCT.HEVENT, 0) != WAIT_TIMEOUT) break;
    // A re-arm that fails would leave the notification signalled: end as after one report.
    if (!FindNextChangeNotification(LOC_WAITSTRUCT.NOTIFHANDLE)) break;
  }
  return 0;
}

LRESULT CALLBACK CNOTIFCLTYPE::SUBCLASSPROC(::HWND hwnd, UINT wmsg, WPARAM wparam, LPARAM lparam) {
  HWNDQ_RECORD SAVEGRP;
  rt::Clear(SAVEGRP);
  {
    cnotifcl::ListLock lock;
    if (STOPHWNDQ != 0) return 1;
    GLO::HWNDQ.buffer.HWND = hwnd;
    GLO::HWNDQ.Get();
    if (rt::ErrorCode() != 0) return 1;
    SAVEGRP = GLO::HWNDQ.buffer;
  }
  if (static_cast<rt::LONG>(wmsg) == SAVEGRP.WMSG) {
    // A storm of changes folds into the events already waiting for this window, so Close
    // still comes after a few boxes.
    rt::PostUnlessWaiting(SAVEGRP.CWEVENT, 0, SAVEGRP.CWTHREAD,
                          reinterpret_cast<rt::HandleValue>(hwnd), cnotifcl::kWaitingChanges);
  }
  return CallWindowProcA(SAVEGRP.SAVEDPROC, hwnd, wmsg, wparam, lparam);
}
