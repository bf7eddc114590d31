/*
 * Builds a message box's dialog template, fills and places its window, and handles the window's
 * messages. The plan in BoxState says what the box should show, and Shown records what the window
 * shows already, so FillBox and PlaceBox change only what differs. BoxProc finds the BoxState
 * through the window's DWLP_USER slot; a window without one is a spare waiting for a box. The
 * box's outcome is left in BoxState::result, which stays 0 while the box is open.
 */
#include "box_window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "box_keys.h"
#include "box_plan.h"
#include "box_text.h"
#include "failure.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "runtime_thread.h"
#include "spare_box.h"

namespace rt::detail {

namespace {

// box_layout.h repeats these ids because it includes no Win32 header; a mismatch would break
// Escape, which arrives as IDCANCEL.
static_assert(box::kIdOk == IDOK && box::kIdCancel == IDCANCEL && box::kIdAbort == IDABORT &&
              box::kIdRetry == IDRETRY && box::kIdIgnore == IDIGNORE && box::kIdYes == IDYES &&
              box::kIdNo == IDNO && box::kIdHelp == IDHELP);

bool SamePlace(const box::Place& a, const box::Place& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Where the box goes: centred on its owner or on the screen, kept inside the work area;
// false when a call failed.
bool BoxRect(const BoxState& state, RECT& rect, OnFailure on_failure) {
  const RECT& work = state.plan.work;
  const int width = state.plan.arrangement.width, height = state.plan.arrangement.height;
  RECT around = work;
  if (state.owner != nullptr &&
      !Succeeded(GetWindowRect(state.owner, &around) != FALSE, "GetWindowRect", on_failure))
    return false;
  // An owner from 100 to 900 and a box 300 wide give 100 + (800 - 300) / 2 = 350.
  int left = around.left + ((around.right - around.left) - width) / 2;
  int top = around.top + ((around.bottom - around.top) - height) / 2;
  // std::clamp needs its upper bound no lower than its lower one. The max keeps that true for a
  // box wider than the work area, which then starts at the left edge.
  left = std::clamp<int>(left, work.left, std::max<int>(work.left, work.right - width));
  top = std::clamp<int>(top, work.top, std::max<int>(work.top, work.bottom - height));
  rect = {left, top, left + width, top + height};
  return true;
}

// Escape and the close box give Cancel where it is shown, and OK on a box of OK alone: that
// is OK's own meaning there. Otherwise only a button ends the box.
LONG CloseCode(const box::BoxLayout& layout) {
  if (layout.has_cancel) return BUTTON::Cancel;
  if (layout.buttons.size() == 1 && layout.buttons[0].id == box::kIdOk) return BUTTON::Ok;
  return 0;
}

// Null for a spare, as the slot is zero until a state is stored in it.
BoxState* StateOf(HWND hwnd) {
  return reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

}  // namespace

// The window on record may have been destroyed since, so it is checked. Without an owner the box
// is centred on the work area.
HWND OwnerWindow() {
  HWND owner = LastOpenedWindow(ThreadNumber());
  return owner != nullptr && IsWindow(owner) ? owner : nullptr;
}

// The controls are added without positions, which FillBox sets later. Their order here is the
// order Tab follows.
DialogTemplate BuildTemplate(const box::BoxLayout& layout, const BoxFont& font,
                             std::wstring_view caption, std::wstring_view text) {
  DialogTemplate dialog(kBoxStyle, 0, caption, font.point_size, font.weight, font.italic,
                        font.charset, font.face);
  if (layout.icon_id != 0) {
    dialog.AddControl(DialogTemplate::kStatic, SS_ICON, box::kIdIcon, L"");
  }
  // SS_NOPREFIX shows an "&" in the text as it is instead of underlining the next letter.
  dialog.AddControl(DialogTemplate::kStatic, SS_LEFT | SS_NOPREFIX, box::kIdText, text);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == layout.default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // WS_GROUP on the first button starts a group, within which the arrow keys move from button to
    // button.
    if (i == 0) style |= WS_GROUP;
    dialog.AddControl(DialogTemplate::kButton, style, layout.buttons[i].id,
                      Widen(layout.buttons[i].label));
  }
  return dialog;
}

bool PlaceBox(HWND hwnd, const BoxState& state, Shown& shown, UINT flags, OnFailure on_failure) {
  RECT rect{};
  if (!BoxRect(state, rect, on_failure)) return false;
  // A box already in place needs no call, unless the flags ask to show it; then only the move and
  // resize are left out.
  if (shown.ready && EqualRect(&rect, &shown.rect)) {
    if ((flags & SWP_SHOWWINDOW) == 0) return true;
    flags |= SWP_NOMOVE | SWP_NOSIZE;
  }
  if (!Succeeded(SetWindowPos(hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, flags) != FALSE,
                 "SetWindowPos", on_failure))
    return false;
  shown.rect = rect;
  return true;
}

// Brings the window in line with the plan. Each part is recorded in shown only after its call
// succeeded, so after a failure shown still tells what the window holds.
bool FillBox(HWND hwnd, BoxState& state, Shown& shown, Placing placing, OnFailure on_failure) {
  const box::BoxLayout& layout = *state.layout;
  BoxPlan& plan = state.plan;
  // This comes first because it may replace the plan, and everything below reads from it.
  if (!CheckPlan(hwnd, state, plan, shown, on_failure)) return false;
  if (shown.text != plan.arrangement.text) {
    if (!Succeeded(SetDlgItemTextW(hwnd, box::kIdText, plan.arrangement.text.c_str()) != FALSE,
                   "SetDlgItemTextW", on_failure))
      return false;
    shown.text = plan.arrangement.text;
  }
  if (shown.caption != plan.caption) {
    if (!Succeeded(SetWindowTextW(hwnd, plan.caption.c_str()) != FALSE, "SetWindowTextW",
                   on_failure))
      return false;
    shown.caption = plan.caption;
  }

  const box::Arrangement& arrangement = plan.arrangement;
  std::vector<std::pair<int, box::Place>> places;
  if (layout.icon_id != 0) places.emplace_back(box::kIdIcon, arrangement.icon);
  places.emplace_back(box::kIdText, arrangement.text_place);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    places.emplace_back(layout.buttons[i].id, arrangement.buttons[i]);
  // Places are compared by index, so the order icon, text, buttons must be the same each time a
  // window is filled. Until ready is set every control is moved, whatever the recorded place.
  shown.places.resize(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto& [id, place] = places[i];
    if (shown.ready && SamePlace(shown.places[i], place)) continue;
    HWND control = GetDlgItem(hwnd, id);
    if (!Succeeded(control != nullptr, "GetDlgItem", on_failure) ||
        !Succeeded(MoveWindow(control, place.x, place.y, place.width, place.height, FALSE) != FALSE,
                   "MoveWindow", on_failure))
      return false;
    shown.places[i] = place;
  }
  // With Placing::AtShow, as BoxProc passes, the window's own rectangle is left for a later
  // PlaceBox.
  if (placing == Placing::Now &&
      !PlaceBox(hwnd, state, shown, SWP_NOZORDER | SWP_NOACTIVATE, on_failure))
    return false;

  if (layout.icon_id != shown.icon_id) {
    // System icons loaded with a null instance are shared, so nothing has to destroy them.
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(layout.icon_id));
    if (!Succeeded(icon != nullptr, "LoadIconW", on_failure)) return false;
    SendDlgItemMessageW(hwnd, box::kIdIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    shown.icon_id = layout.icon_id;
  }
  if (!shown.ready) {
    // Without a button for them the close box and Alt+F4 do nothing.
    if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
      EnableMenuItem(menu, SC_CLOSE,
                     MF_BYCOMMAND | (CloseCode(layout) != 0 ? MF_ENABLED : MF_GRAYED));
    }
    const int default_id = layout.buttons[layout.default_index].id;
    // Tells the dialog manager which button Enter presses when no button has the focus.
    SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(default_id), 0);
    // Set last, so that a fill that failed earlier does the whole first-time setup again.
    shown.ready = true;
  }
  return true;
}

// An icon without a sound of its own, and no icon at all (0), play the MB_OK sound.
UINT SoundForIcon(int icon_id) {
  switch (icon_id) {
    case 32513:  // IDI_HAND
      return MB_ICONHAND;
    case 32514:  // IDI_QUESTION
      return MB_ICONQUESTION;
    case 32515:  // IDI_EXCLAMATION
      return MB_ICONEXCLAMATION;
    case 32516:  // IDI_ASTERISK
      return MB_ICONASTERISK;
    default:
      return MB_OK;
  }
}

// TRUE means the message was handled here; FALSE lets the dialog manager go on with its default
// handling.
INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // A spare (no state) is filled when a box takes it.
      if (lparam == 0) return FALSE;
      // Stored before the fill: until then StateOf returns null and the window is treated as a
      // spare, with its commands ignored and its showing suppressed.
      SetWindowLongPtrW(hwnd, DWLP_USER, lparam);
      auto& state = *reinterpret_cast<BoxState*>(lparam);
      FillBox(hwnd, state, state.shown, Placing::AtShow, OnFailure::kEnd);
      return FALSE;  // the focus is set once the box shows: setting it now activates it
    }
    case WM_COMMAND: {
      BoxState* state = StateOf(hwnd);
      // BN_CLICKED is 0, so the commands the dialog manager sends for Enter and Escape pass this
      // test like real clicks.
      if (state == nullptr || HIWORD(wparam) != BN_CLICKED) return FALSE;
      LONG code = box::CodeForId(*state->layout, LOWORD(wparam));
      // Escape sends IDCANCEL, Cancel's id.
      if (code == 0 && LOWORD(wparam) == IDCANCEL) code = CloseCode(*state->layout);
      // The first code wins, and later clicks don't change it. Escape on a Yes/No box finds no
      // button with id 2 and gets 0 from CloseCode, so the box stays open.
      if (code != 0 && state->result == 0) state->result = code;
      return TRUE;
    }
    case WM_CLOSE: {
      BoxState* state = StateOf(hwnd);
      if (state != nullptr && state->result == 0) state->result = CloseCode(*state->layout);
      return TRUE;
    }
    case WM_COPY: {
      if (const BoxState* state = StateOf(hwnd)) CopyBox(hwnd, *state);
      return TRUE;
    }
    case WM_WINDOWPOSCHANGING:
      // Only a box shows: a spare that another program shows stays hidden.
      if (StateOf(hwnd) == nullptr) {
        // The system reads the flags back after this message, so clearing the bit here cancels the
        // showing but keeps any move or resize.
        reinterpret_cast<WINDOWPOS*>(lparam)->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
      }
      return FALSE;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
      SettingsChanged(hwnd);
      return FALSE;
    case WM_NCDESTROY:
      BoxDestroyed(hwnd);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace rt::detail
