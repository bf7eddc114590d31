#pragma once
// The notifier class: watches one directory through the system's change notifications and
// turns every reported change into one runtime event in the event loop of a chosen thread.
//
// A wait thread (WAITPROC) blocks on the change notification and a stop event and, on each
// change, sends a registered window message to the watched window. That window's procedure
// is replaced by SUBCLASSPROC, which posts the runtime event on the window's own thread and
// hands every message on to the procedure the window had before.
#include <windows.h>

#include <cstddef>

#include "rt/rt.h"

// Everything the wait thread needs; the thread copies the whole group once at its start.
// NOTIFHANDLE and HEVENT come first and in this order: they are the thread's wait array.
struct WAITSTRUCT_GROUP {
  HANDLE NOTIFHANDLE;  // change notification of the watched directory; 0: none
  HANDLE HEVENT;       // manual-reset stop event; 0: none
  ::HWND HWND;         // the hooked window; 0: none
  rt::LONG WMSG;       // window message registered under the directory path
  rt::LONG AUTORESET;  // 0: report the first change only
};
#if !defined(_WIN64)
static_assert(sizeof(WAITSTRUCT_GROUP) == 20, "five 32-bit values on x86");
#endif

class CNOTIFCLTYPE {
 public:
  // 0 from the start, also in an instance on the stack: INIT releases what they hold.
  WAITSTRUCT_GROUP WAITSTRUCT{};
  HANDLE THREADHANDLE = nullptr;  // the wait thread; 0: none

  // Starts watching PTARGETDIR for the last-opened window of runtime thread PCWTHREAD,
  // posting PCWEVENT to that thread once per reported change. PNOTIFTYPE is the change
  // filter, PWATCHSUBTREE non-zero includes subdirectories, PAUTORESET 0 reports the first
  // change only. Returns 0 when watching, 3 on failure (having released everything).
  // An instance still watching first releases what it holds, as KILL does. A window that
  // another instance hooks is not hooked again: 3, and that instance keeps watching.
  rt::BYTE INIT(rt::LONG PCWTHREAD, rt::LONG PCWEVENT, const char* PTARGETDIR, rt::LONG PNOTIFTYPE,
                rt::LONG PWATCHSUBTREE, rt::LONG PAUTORESET);
  template <std::size_t N>
  rt::BYTE INIT(rt::LONG PCWTHREAD, rt::LONG PCWEVENT, const rt::CString<N>& PTARGETDIR,
                rt::LONG PNOTIFTYPE, rt::LONG PWATCHSUBTREE, rt::LONG PAUTORESET) {
    return INIT(PCWTHREAD, PCWEVENT, PTARGETDIR.text, PNOTIFTYPE, PWATCHSUBTREE, PAUTORESET);
  }

  // Stops watching and releases what the instance holds, putting the hooked window's own
  // procedure back. On an instance that holds nothing it does nothing.
  void KILL();

  // The wait thread; LPWAITSTRUCT is the address of an instance's WAITSTRUCT.
  static DWORD WINAPI WAITPROC(LPVOID LPWAITSTRUCT);
  // The procedure INIT installs on the watched window.
  static LRESULT CALLBACK SUBCLASSPROC(::HWND hwnd, UINT wmsg, WPARAM wparam, LPARAM lparam);
};

// One entry per hooked window, keyed on HWND.
struct HWNDQ_RECORD {
  ::HWND HWND;        // the hooked window; the key
  rt::LONG WMSG;      // the registered message that stands for a change
  rt::LONG CWEVENT;   // runtime event posted on that message
  rt::LONG CWTHREAD;  // runtime thread it is posted to
  WNDPROC SAVEDPROC;  // the window's procedure before the hook; every message goes on there
};

namespace GLO {
// The hooked windows, shared by every instance. Guarded by the module's list lock.
extern rt::KeyedList<HWNDQ_RECORD, &HWNDQ_RECORD::HWND> HWNDQ;
}  // namespace GLO

// 1 while INIT or KILL work on GLO::HWNDQ's record buffer and current entry: SUBCLASSPROC,
// re-entered on the same thread, then touches neither and swallows the message.
extern rt::BYTE STOPHWNDQ;

namespace cnotifcl {

// Change events that may wait unread for one hooked window; a report beyond them folds into
// the last one. The system already folds every change made before the wait thread re-arms,
// so no kind of change is lost: a box still follows. Ten keeps a box for each of a few quick
// changes and bounds a storm to ten boxes after the one open.
inline constexpr rt::LONG kWaitingChanges = 10;

// The module routine: flag 0 at start does nothing; non-zero at close-down frees
// GLO::HWNDQ. It restores no procedure and stops no thread.
void ModuleRoutine(rt::LONG flag);

// Links an instance to its class, before its first INIT: the module that declares an
// instance does this in its start routine. The link is what lets INIT's clear find the
// instance's members; here the compiler knows them, so the step records nothing.
inline void Link(CNOTIFCLTYPE& /*instance*/) {}

// Holds the module's lock on GLO::HWNDQ and STOPHWNDQ for its lifetime. Recursive: a
// message that re-enters SUBCLASSPROC on the holding thread passes it and sees STOPHWNDQ.
class ListLock {
 public:
  ListLock();
  ~ListLock();
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

}  // namespace cnotifcl
