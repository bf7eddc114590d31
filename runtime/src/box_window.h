#pragma once
// A message box's window: its dialog template, filling it with what its plan says and
// placing it, and its dialog procedure.
#include <windows.h>

#include <string_view>

#include "box_state.h"
#include "dialog_template.h"
#include "failure.h"

namespace rt::detail {

// The window a box of the calling thread is owned by: its last-opened window, while that is
// open; otherwise none.
HWND OwnerWindow();

// The box's template: its caption, text and buttons; an empty box's (a spare's) when texts
// are not given.
DialogTemplate BuildTemplate(const box::BoxLayout& layout, const BoxFont& font,
                             std::wstring_view caption, std::wstring_view text);

// Where a box is put: now (a spare, while hidden, so that a box like it needs no move), or
// by the call that shows it, which moves it too.
enum class Placing { Now, AtShow };

// Gives the box the texts, icon, default button and close box of state, and puts its parts
// where the plan has them; what the window shows already (shown) stays. False when a call
// failed with kGiveUp, or the plan would need measuring again (CheckPlan).
bool FillBox(HWND hwnd, BoxState& state, Shown& shown, Placing placing, OnFailure on_failure);
// Puts the box where its plan has it, with the other SetWindowPos flags given; false when a
// call failed with kGiveUp.
bool PlaceBox(HWND hwnd, const BoxState& state, Shown& shown, UINT flags, OnFailure on_failure);

// The sound for a box with that icon, as the system's box plays it: the icon's kind, or the
// default sound for a box with none or another icon.
UINT SoundForIcon(int icon_id);

// The procedure of every box's dialog. Its user data is the box's BoxState while a box
// shows in it, and none while it is a spare.
INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace rt::detail
