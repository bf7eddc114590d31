#include "spare_box.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "box_fonts.h"
#include "box_plan.h"
#include "box_window.h"
#include "dialog_template.h"
#include "failure.h"

namespace rt::detail {

namespace {

struct SpareBox {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  Shown shown;
  // The thread's last box, which the spare is made like; none before its first.
  std::optional<box::BoxLayout> last;
  std::wstring text, caption;
  BoxPlan plan;
  BoxFont font;
  SpareBox() = default;
  SpareBox(const SpareBox&) = delete;
  SpareBox& operator=(const SpareBox&) = delete;
  ~SpareBox() {
    // The thread's windows go with it anyway; a spare already going needs nothing.
    // NOLINTNEXTLINE(bugprone-unused-return-value)
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
};

thread_local SpareBox spare;

bool SameShape(const box::BoxLayout& a, const box::BoxLayout& b) {
  if (a.buttons.size() != b.buttons.size() || (a.icon_id != 0) != (b.icon_id != 0) ||
      a.default_index != b.default_index)
    return false;
  for (std::size_t i = 0; i < a.buttons.size(); ++i)
    if (a.buttons[i].id != b.buttons[i].id) return false;
  return true;
}

// Whether the spare can be the box of state: it has its shape and owner. What it shows
// is kept current by the spare itself, which goes when the system's settings change.
bool SpareFits(const BoxState& state) {
  return spare.hwnd != nullptr && spare.last && SameShape(*spare.last, *state.layout) &&
         spare.owner == state.owner && IsWindow(spare.hwnd);
}

}  // namespace

bool SpareBoxWanted() { return spare.last.has_value() && spare.hwnd == nullptr; }

void MakeSpareBox() {
  if (!SpareBoxWanted()) return;
  BoxState state{&*spare.last, spare.text, spare.caption};
  state.owner = OwnerWindow();
  const int dpi = ScreenDpi();
  const BoxFont font = MessageFont(dpi);
  if (font == spare.font && SameWorkArea(spare.plan, state.owner)) {
    state.plan = spare.plan;
  } else {
    state.plan = PlanAhead(state, font, dpi);
    spare.font = font;
  }
  const DialogTemplate dialog = BuildTemplate(*spare.last, spare.font, L"", L"");
  HWND hwnd =
      CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), state.owner, BoxProc, 0);
  if (hwnd == nullptr) FailCall("CreateDialogIndirectParamW");
  FillBox(hwnd, state, state.shown, Placing::Now);
  spare.hwnd = hwnd;
  spare.owner = state.owner;
  spare.shown = std::move(state.shown);
  spare.plan = std::move(state.plan);
}

BoxFont PlanWithSpare(BoxState& state) {
  const bool spare_fits = SpareFits(state);
  const BoxFont font = spare_fits ? spare.font : MessageFont(ScreenDpi());
  if (spare_fits && spare.text == state.text && spare.caption == state.caption &&
      SameWorkArea(spare.plan, state.owner)) {
    state.plan = spare.plan;
  } else {
    state.plan = PlanAhead(state, font, ScreenDpi());
  }
  return font;
}

HWND TakeSpare(BoxState& state) {
  if (spare.hwnd == nullptr) return nullptr;
  const bool fits = SpareFits(state);
  HWND hwnd = std::exchange(spare.hwnd, nullptr);
  if (!fits) {
    if (IsWindow(hwnd) && !DestroyWindow(hwnd)) FailCall("DestroyWindow");
    return nullptr;
  }
  state.shown = std::move(spare.shown);
  SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  FillBox(hwnd, state, state.shown, Placing::AtShow);
  return hwnd;
}

void RememberBox(const box::BoxLayout& layout, BoxState&& state, const BoxFont& font) {
  spare.last = layout;
  spare.text = std::move(state.text);
  spare.caption = std::move(state.caption);
  spare.plan = std::move(state.plan);
  spare.font = font;
}

void SettingsChanged(HWND box) {
  if (box == spare.hwnd && !DestroyWindow(box)) FailCall("DestroyWindow");
}

void BoxDestroyed(HWND box) {
  if (box == spare.hwnd) spare.hwnd = nullptr;
}

}  // namespace rt::detail
