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
  // Told that it is being destroyed or stands for settings of before: it is destroyed, if it is
  // not gone already, and made again. (Anyone may send a window WM_NCDESTROY: a spare told so
  // is not trusted again, whether or not it goes.)
  bool stale = false;
  HWND owner = nullptr;
  Shown shown;
  // The thread's last box, which the spare is made like; none before its first, and none
  // after a spare that could not be made, until the next box.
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

bool SpareUsable() { return spare.hwnd != nullptr && !spare.stale && IsWindow(spare.hwnd); }

// The spare goes: destroyed unless it is gone already.
void DropSpare() {
  HWND hwnd = std::exchange(spare.hwnd, nullptr);
  spare.stale = false;
  // A window that will not go (it is being destroyed already) goes with its thread.
  // NOLINTNEXTLINE(bugprone-unused-return-value)
  if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);
}

bool SameShape(const box::BoxLayout& a, const box::BoxLayout& b) {
  if (a.buttons.size() != b.buttons.size() || (a.icon_id != 0) != (b.icon_id != 0) ||
      a.default_index != b.default_index)
    return false;
  for (std::size_t i = 0; i < a.buttons.size(); ++i)
    if (a.buttons[i].id != b.buttons[i].id) return false;
  return true;
}

// Whether the spare can be the box of state, made in font: it has its shape, owner and font.
bool SpareFits(const BoxState& state, const BoxFont& font) {
  return SpareUsable() && spare.last && SameShape(*spare.last, *state.layout) &&
         spare.owner == state.owner && spare.font == font;
}

}  // namespace

bool SpareBoxWanted() { return spare.last.has_value() && !SpareUsable(); }

void MakeSpareBox() {
  if (!SpareBoxWanted()) return;
  DropSpare();
  // Made with the last box's plan and font, as they were: a box that finds the system's font
  // changed since does not take it.
  BoxState state{&*spare.last, spare.text, spare.caption};
  state.owner = OwnerWindow();
  state.plan = spare.plan;
  const DialogTemplate dialog = BuildTemplate(*spare.last, spare.font, L"", L"");
  HWND hwnd =
      CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), state.owner, BoxProc, 0);
  if (hwnd == nullptr || !FillBox(hwnd, state, state.shown, Placing::Now, OnFailure::kGiveUp)) {
    // None is made again before the next box.
    spare.hwnd = hwnd;
    DropSpare();
    spare.last.reset();
    return;
  }
  spare.hwnd = hwnd;
  spare.owner = state.owner;
  spare.shown = std::move(state.shown);
  spare.plan = std::move(state.plan);
}

BoxFont PlanWithSpare(BoxState& state) {
  const int dpi = ScreenDpi();
  BoxFont font = MessageFont(dpi);
  if (SpareFits(state, font) && spare.text == state.text && spare.caption == state.caption &&
      SameWorkArea(spare.plan, state.owner)) {
    state.plan = spare.plan;
  } else {
    state.plan = PlanAhead(state, font, dpi);
  }
  return font;
}

HWND TakeSpare(BoxState& state, const BoxFont& font) {
  if (spare.hwnd == nullptr) return nullptr;
  if (!SpareFits(state, font)) {
    DropSpare();
    return nullptr;
  }
  HWND hwnd = std::exchange(spare.hwnd, nullptr);
  state.shown = std::move(spare.shown);
  SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  if (!FillBox(hwnd, state, state.shown, Placing::AtShow, OnFailure::kGiveUp)) {
    // A spare that cannot be filled goes, and the box is made afresh.
    spare.hwnd = hwnd;
    DropSpare();
    return nullptr;
  }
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
  if (box == spare.hwnd) spare.stale = true;
}

void BoxDestroyed(HWND box) {
  if (box == spare.hwnd) spare.stale = true;
}

}  // namespace rt::detail
