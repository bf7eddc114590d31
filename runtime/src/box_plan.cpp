#include "box_plan.h"

#include <algorithm>

#include "box_fonts.h"
#include "box_text.h"
#include "failure.h"

namespace rt::detail {

namespace {

// The narrowest client area a box gets, in pixels at 96 dpi: a one-word box still reads
// as a message box.
constexpr int kMinClientWidthAt96 = 200;

// The frame a window of that style adds to its client area; false when a call failed.
bool FrameFor(DWORD style, DWORD ex_style, SIZE& size, OnFailure on_failure) {
  RECT frame{0, 0, 0, 0};
  if (!Succeeded(AdjustWindowRectEx(&frame, style, FALSE, ex_style) != FALSE, "AdjustWindowRectEx",
                 on_failure))
    return false;
  size = {frame.right - frame.left, frame.bottom - frame.top};
  return true;
}

// As the dialog manager reckons its base units: the average width of the Latin letters,
// rounded, and the font's height.
BoxUnits UnitsForFont(HDC dc) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE size{};
  if (!GetTextExtentPoint32W(dc, kLetters, 52, &size)) FailCall("GetTextExtentPoint32W");
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) FailCall("GetTextMetricsW");
  const int x = (size.cx / 26 + 1) / 2, y = metrics.tmHeight;
  BoxUnits units;
  units.margin = MulDiv(7, x, 4);
  units.button_width = MulDiv(50, x, 4);
  units.button_height = MulDiv(14, y, 8);
  units.gap = MulDiv(4, x, 4);
  // A modal frame gets the dialog-frame and window-edge extended styles with it.
  SIZE frame{};
  FrameFor(kBoxStyle | DS_SETFONT, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, frame, OnFailure::kEnd);
  units.frame_width = frame.cx;
  units.frame_height = frame.cy;
  return units;
}

// The box's own dialog units in pixels, read from its window; false when a call failed.
bool UnitsOfBox(HWND hwnd, BoxUnits& box_units, OnFailure on_failure) {
  RECT units{7, 7, 50, 14}, gap{4, 4, 0, 0};
  SIZE frame{};
  if (!Succeeded(MapDialogRect(hwnd, &units) != FALSE, "MapDialogRect", on_failure) ||
      !Succeeded(MapDialogRect(hwnd, &gap) != FALSE, "MapDialogRect", on_failure) ||
      !FrameFor(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), frame, on_failure))
    return false;
  box_units.margin = units.left;
  box_units.button_width = units.right;
  box_units.button_height = units.bottom;
  box_units.gap = gap.left;
  box_units.frame_width = frame.cx;
  box_units.frame_height = frame.cy;
  return true;
}

RECT WorkAreaFor(HWND owner) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);  // null: the primary
  if (!GetMonitorInfoA(monitor, &info)) FailCall("GetMonitorInfoA");
  return info.rcWork;
}

// Measures the parts of the box in the font selected into dc, with the sizes units gives,
// and arranges them (box_layout) in the work area of the box's owner.
BoxPlan PlanBox(const BoxState& state, const BoxUnits& units, HDC dc) {
  const box::BoxLayout& layout = *state.layout;
  const RECT work = WorkAreaFor(state.owner);
  box::BoxMetrics metrics;
  metrics.margin = units.margin;
  metrics.button_width = units.button_width;
  metrics.button_height = units.button_height;
  metrics.gap = units.gap;
  metrics.frame_width = units.frame_width;
  metrics.frame_height = units.frame_height;
  metrics.work_width = work.right - work.left;
  metrics.work_height = work.bottom - work.top;
  if (layout.icon_id != 0) {
    metrics.icon_width = GetSystemMetrics(SM_CXICON);
    metrics.icon_height = GetSystemMetrics(SM_CYICON);
  }

  const FontMeasure measure(dc);
  TEXTMETRICW text_metrics{};
  if (!GetTextMetricsW(dc, &text_metrics)) FailCall("GetTextMetricsW");
  metrics.line_height = text_metrics.tmHeight;
  // The glyphs as drawn may reach past the advance widths measured (a substituted font
  // can draw a few pixels wider than it measures), and the control clips its text: one
  // average character of room keeps the last one whole.
  metrics.slack = text_metrics.tmAveCharWidth;
  for (const box::BoxButton& button : layout.buttons) {
    metrics.button_width =
        std::max(metrics.button_width, measure.Width(LabelOf(button)) + 2 * metrics.margin);
  }
  metrics.min_client_width = MulDiv(kMinClientWidthAt96, GetDeviceCaps(dc, LOGPIXELSX), 96);
  // The title bar holds the caption and the close button, with a margin either side.
  const int title_bar_buttons = GetSystemMetrics(SM_CXSIZE) + 2 * metrics.margin;
  metrics.caption_width = CaptionTextWidth(state.caption) + title_bar_buttons;

  BoxPlan plan;
  plan.units = units;
  plan.work = work;
  plan.arrangement = box::Arrange(metrics, state.text, layout.buttons.size(), measure);
  plan.caption =
      metrics.caption_width > plan.arrangement.client_width
          ? FittedCaption(state.caption, plan.arrangement.client_width - title_bar_buttons)
          : state.caption;
  return plan;
}

}  // namespace

BoxPlan PlanAhead(const BoxState& state, const BoxFont& font, int dpi) {
  HDC dc = TextDc(DialogFont(font, dpi));
  return PlanBox(state, UnitsForFont(dc), dc);
}

bool SameWorkArea(const BoxPlan& plan, HWND owner) {
  const RECT work = WorkAreaFor(owner);
  return EqualRect(&work, &plan.work) != FALSE;
}

bool CheckPlan(HWND hwnd, const BoxState& state, BoxPlan& plan, Shown& shown,
               OnFailure on_failure) {
  if (!shown.ready && !UnitsOfBox(hwnd, shown.units, on_failure)) return false;
  if (shown.units == plan.units) return true;
  // Measuring again is a box's own work: the spare, made ahead, goes without.
  if (on_failure == OnFailure::kGiveUp) return false;
  auto* font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  WindowDc dc(hwnd, font);
  plan = PlanBox(state, shown.units, dc.get());
  return true;
}

}  // namespace rt::detail
