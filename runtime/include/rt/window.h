#pragma once
// Windows of the runtime, their event loop and their properties.
//
// A window definition is a DIALOGEX resource stored with the program: its caption is the
// window's title and its controls are the window's controls. Pressing a push button
// delivers EVENT::Accepted with the button's id as the control.
#include "rt/types.h"

namespace rt {

class Window;  // owned by the runtime between BindWindow and ReleaseWindow

// Binds *window to the definition stored under definition_name (a resource name or
// MAKEINTRESOURCE id). structure_name names the program's window structure, which the runtime
// does not need; flags is reserved (0). Fails clearly (a box, then the process ends) when the
// definition cannot be found.
void BindWindow(Window** window, const char* definition_name, const char* structure_name,
                LONG flags);
// Releases what BindWindow made and sets *window to null; a null *window is left alone.
void ReleaseWindow(Window** window);

// Opens the window on the calling thread and makes it that thread's last-opened window.
// Its first event is EVENT::OpenWindow.
void Open(Window* window);
// Closes the window; one that is not open is left alone.
void Close(Window* window);

// The event loop of the calling thread's last-opened window:
//   rt::LoopStart();
//   do { switch (rt::Event()) { ... } } while (rt::EndPass(0) == 0);
// LoopStart makes the first event current. EndPass ends the pass and returns non-zero
// when the loop is over (the pass handled EVENT::CloseWindow); otherwise it waits,
// dispatching window messages, until the next event is current and returns 0.
void LoopStart();
LONG Event();    // the current event
LONG Control();  // the control of the current event (0: none)
LONG EndPass(LONG flag);

// Window properties. The numbers are rt's own codes, not the system's: code names them.
namespace PROP {
inline constexpr LONG Handle = 31894;   // the window's system handle (read only)
inline constexpr LONG WndProc = 31924;  // the window's procedure, for CallWindowProcA (read, set)
}  // namespace PROP

// Selects where property access goes. window null and thread n: thread n's last-opened
// window; n outside 1..64 (0 included): the caller's own last-opened window.
void SetTarget(Window* window, LONG thread);
// Reads a property of the target window (control 0: the window itself). 0 when there is
// no target window.
HandleValue GetProperty(LONG property, LONG control = 0);
// Sets a property of the target window; setting PROP::WndProc replaces its procedure at
// once, so the new procedure gets all of the window's messages.
void SetProperty(LONG property, LONG control, HandleValue value);

}  // namespace rt
