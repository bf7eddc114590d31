#pragma once
// A message box laid out before it is made: its parts measured in the font the dialog will
// make, and arranged (box_layout) in the work area of the box's owner.
#include <windows.h>

#include "box_state.h"
#include "failure.h"

namespace rt::detail {

// The plan made before the box, in a font made as the dialog will make its own.
BoxPlan PlanAhead(const BoxState& state, const BoxFont& font, int dpi);
// Whether a plan made before still fits the work area the owner's box goes in now.
bool SameWorkArea(const BoxPlan& plan, HWND owner);
// The plan again, measured in the very font the box got, when the box's units differ from
// those the plan was made with. With kGiveUp it measures nothing: false when the units differ
// or a call failed.
bool CheckPlan(HWND hwnd, const BoxState& state, BoxPlan& plan, Shown& shown, OnFailure on_failure);

}  // namespace rt::detail
