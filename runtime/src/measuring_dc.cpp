#include "measuring_dc.h"

#include <cstring>

#include "failure.h"

namespace rt::detail {

namespace {

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

HDC MeasuringDc::With(const LOGFONTW& font) {
  if (dc_ != nullptr && SameFont(font, made_)) return dc_;
  if (!Release()) FailCall("DeleteObject");
  // A memory context compatible with the screen measures as the screen's does.
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) FailCall("CreateCompatibleDC");
  font_ = CreateFontIndirectW(&font);
  if (font_ == nullptr) FailCall("CreateFontIndirectW");
  old_font_ = SelectObject(dc_, font_);
  if (old_font_ == nullptr) FailCall("SelectObject");
  made_ = font;
  return dc_;
}

bool MeasuringDc::Release() {
  bool released = true;
  if (dc_ != nullptr) {
    if (old_font_ != nullptr) SelectObject(dc_, old_font_);
    released = DeleteDC(dc_) != FALSE;
  }
  if (font_ != nullptr) released = DeleteObject(font_) != FALSE && released;
  dc_ = nullptr;
  font_ = nullptr;
  old_font_ = nullptr;
  return released;
}

// At the end of its thread: the handles are the context's own, and a failure to free them
// can harm nothing more.
MeasuringDc::~MeasuringDc() {
  // NOLINTNEXTLINE(bugprone-unused-return-value)
  Release();
}

}  // namespace rt::detail
