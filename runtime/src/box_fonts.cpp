/*
 * Supplies the system's message and caption fonts and measures text in them for a message box.
 * MessageFont expresses the message font in points, as a dialog template needs it, and DialogFont
 * turns such a font back into a pixel-sized one, which TextDc selects for measuring. Captions are
 * measured through a second per-thread context. A system call that fails is handed to FailCall.
 */
#include "box_fonts.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "failure.h"
#include "measuring_dc.h"

namespace rt::detail {

namespace {

// The thread's contexts for measuring a box's text and its caption.
thread_local MeasuringDc text_dc;
thread_local MeasuringDc caption_dc;

NONCLIENTMETRICSW NonClientMetrics() {
  NONCLIENTMETRICSW metrics{};
  // The system reads the structure's version from this size and fails the call when it is not set.
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    FailCall("SystemParametersInfoW (SPI_GETNONCLIENTMETRICS)");
  return metrics;
}

// Lengths of what the box measures and shows, which the box keeps far below INT_MAX.
int Length(std::wstring_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) FailWith("Message: text too long.");
  return static_cast<int>(text.size());
}

}  // namespace

WindowDc::WindowDc(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
  if (dc_ == nullptr) FailCall("GetDC");
  old_font_ = SelectObject(dc_, font);
}

WindowDc::~WindowDc() {
  // The caller's font must be out of the context before the context is given back.
  SelectObject(dc_, old_font_);
  if (!ReleaseDC(hwnd_, dc_)) FailCall("ReleaseDC");
}

int FontMeasure::Width(std::wstring_view text) const {
  if (text.empty()) return 0;
  // GetTextExtentPoint32W does not expand tabs, so a line with one is measured by DrawTextW
  // instead; DT_NOPREFIX makes an ampersand count as an ordinary character.
  if (text.find(L'\t') != std::wstring_view::npos) {
    // Tabs as the control expands them.
    RECT rect{0, 0, 0, 0};
    if (DrawTextW(dc_, text.data(), Length(text), &rect,
                  DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX) == 0)
      FailCall("DrawTextW");
    return rect.right - rect.left;
  }
  SIZE size{};
  if (!GetTextExtentPoint32W(dc_, text.data(), Length(text), &size))
    FailCall("GetTextExtentPoint32W");
  return size.cx;
}

std::size_t FontMeasure::Fit(std::wstring_view text, int width) const {
  // Only as much is measured as can fit, while each glyph is a pixel wide at least;
  // more when all of that fits (glyphs of no width).
  std::size_t window = std::min(text.size(), static_cast<std::size_t>(std::max(width, 0)) + 1);
  for (;;) {
    const std::wstring_view part = text.substr(0, window);
    // How wide a tab is depends on where it starts, so the base class searches by calling Width on
    // prefixes.
    if (part.find(L'\t') != std::wstring_view::npos) return TextMeasure::Fit(text, width);
    INT fit = 0;
    SIZE size{};
    if (!part.empty() &&
        !GetTextExtentExPointW(dc_, part.data(), Length(part), width, &fit, nullptr, &size))
      FailCall("GetTextExtentExPointW");
    const auto fitted = static_cast<std::size_t>(std::max(fit, 0));
    // Fewer characters than the window means the width ended the run; a full window may hide more
    // that fit. For width 100 and 500 characters the first window is 101, and if all 101 fit, 202
    // are tried next.
    if (fitted < window || window == text.size()) return fitted;
    window = std::min(text.size(), window * 2);
  }
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) FailCall("GetDC");
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  if (!ReleaseDC(nullptr, screen)) FailCall("ReleaseDC");
  return dpi > 0 ? dpi : 96;
}

BoxFont MessageFont(int dpi) {
  const NONCLIENTMETRICSW metrics = NonClientMetrics();
  const LOGFONTW& font = metrics.lfMessageFont;
  // The sign only tells character height from cell height, so just the size is kept.
  const int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  BoxFont box_font;
  // A height of 12 pixels at 96 dpi gives 12 * 72 / 96 = 9 points.
  box_font.point_size = static_cast<WORD>(std::min(std::max(1, MulDiv(height, 72, dpi)), 0x7FFF));
  box_font.weight = static_cast<WORD>(std::clamp<LONG>(font.lfWeight, 0, 1000));
  box_font.italic = font.lfItalic;
  box_font.charset = font.lfCharSet;
  box_font.face = font.lfFaceName;
  return box_font;
}

LOGFONTW DialogFont(const BoxFont& box_font, int dpi) {
  LOGFONTW font{};
  // Negative asks for a character height: 9 points at 96 dpi gives -12.
  font.lfHeight = -MulDiv(box_font.point_size, dpi, 72);
  font.lfWeight = box_font.weight;
  font.lfItalic = box_font.italic;
  font.lfCharSet = box_font.charset;
  // The last element stays free for the NUL, which the zeroed structure already holds.
  const std::size_t length = std::min(box_font.face.size(), std::size(font.lfFaceName) - 1);
  std::copy_n(box_font.face.begin(), length, font.lfFaceName);
  return font;
}

HDC TextDc(const LOGFONTW& font) { return text_dc.With(font); }

int CaptionTextWidth(const std::wstring& caption) {
  if (caption.empty()) return 0;
  return FontMeasure(caption_dc.With(NonClientMetrics().lfCaptionFont)).Width(caption);
}

std::wstring FittedCaption(const std::wstring& caption, int room) {
  if (caption.empty()) return caption;
  // A room of zero or less is measured as one pixel.
  return box::FitLine(caption, std::max(room, 1),
                      FontMeasure(caption_dc.With(NonClientMetrics().lfCaptionFont)));
}

}  // namespace rt::detail
