// The message box: a modal dialog of a Static text, an optional Static icon and push
// buttons in the system's message font, laid out before it is made (box_plan), made and
// filled (box_window), with keys of its own (box_keys). A thread whose loop has been idle
// since its last box keeps a spare box ready, which its next box only fills (spare_box).
#include "rt/message_box.h"

#include <windows.h>

#include <utility>

#include "box_keys.h"
#include "box_layout.h"
#include "box_state.h"
#include "box_text.h"
#include "box_window.h"
#include "dialog_template.h"
#include "failure.h"
#include "spare_box.h"

namespace rt {

namespace {

using detail::BoxFont;
using detail::BoxState;
using detail::FailCall;

// The box's window, modal to its owner as a dialog box is: the owner takes no input while
// the box is open (one disabled already stays so), and is enabled again before the box
// goes, so that it is the window activated then. The box is moved into place and shown in
// one call, active, with its sound and the focus on its default button.
class ModalBox {
 public:
  ModalBox(HWND hwnd, BoxState& state) : hwnd_(hwnd), owner_(state.owner) {
    if (hwnd_ == nullptr) FailCall("CreateDialogIndirectParamW");
    owner_disabled_ = owner_ != nullptr && !EnableWindow(owner_, FALSE);
    detail::PlaceBox(hwnd_, state, state.shown, SWP_SHOWWINDOW, detail::OnFailure::kEnd);
    const box::BoxLayout& layout = *state.layout;
    SetFocus(GetDlgItem(hwnd_, layout.buttons[layout.default_index].id));
    // A machine without sound is no fault of the box's: what the call answers does not matter.
    MessageBeep(detail::SoundForIcon(layout.icon_id));
  }
  ModalBox(const ModalBox&) = delete;
  ModalBox& operator=(const ModalBox&) = delete;
  ~ModalBox() {
    if (owner_disabled_) EnableWindow(owner_, TRUE);
    // A box that other code of its thread is destroying refuses a second DestroyWindow: no fault.
    // NOLINTNEXTLINE(bugprone-unused-return-value)
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
  HWND owner_;
  bool owner_disabled_ = false;
};

// Shows the box until one of its buttons ends it, and returns that button's code; 0 when
// other code of the thread destroyed the box first. A WM_QUIT is dropped, as the runtime's
// event loop drops it: the box stays open and none is left behind.
LONG RunBox(BoxState& state, const BoxFont& font) {
  state.result = 0;
  HWND hwnd = detail::TakeSpare(state, font);
  if (hwnd == nullptr) {
    // Made with its texts, laid out already.
    const detail::DialogTemplate dialog =
        detail::BuildTemplate(*state.layout, font, state.plan.caption, state.plan.arrangement.text);
    state.shown = {};
    state.shown.text = state.plan.arrangement.text;
    state.shown.caption = state.plan.caption;
    hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), state.owner,
                                      detail::BoxProc, reinterpret_cast<LPARAM>(&state));
  }
  const ModalBox box(hwnd, state);
  MSG msg;
  while (state.result == 0 && IsWindow(box.get())) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) FailCall("GetMessageW");
    if (got == 0) continue;  // WM_QUIT
    if (detail::IsCopyKey(box.get(), msg)) {
      detail::CopyBox(box.get(), state);
    } else if (HWND next = detail::ArrowTarget(box.get(), *state.layout, msg)) {
      SendMessageW(box.get(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    } else if (detail::IsEnterOnButton(box.get(), *state.layout, msg)) {
      SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
    } else if (!IsDialogMessageW(box.get(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return state.result;
}

}  // namespace

LONG Message(std::string_view text, std::string_view caption, std::string_view icon, LONG buttons,
             LONG default_button, LONG /*style*/) {
  const box::BoxLayout layout =
      box::Decode(text, caption, icon, buttons, default_button, detail::AnsiLeadBytes());
  BoxState state{&layout, detail::Widened(layout.text, layout.text_cut),
                 detail::Widened(layout.caption, layout.caption_cut)};
  state.owner = detail::OwnerWindow();
  // Laid out before it is made, so that the box is made with its texts and a spare box only
  // needs filling; a box like the last one takes its layout.
  const BoxFont font = detail::PlanWithSpare(state);
  // Only a button ends a box: one destroyed without one shows again, to its owner of then.
  LONG code = 0;
  while (code == 0) {
    code = RunBox(state, font);
    state.owner = detail::OwnerWindow();
  }
  detail::RememberBox(layout, std::move(state), font);
  return code;
}

}  // namespace rt
