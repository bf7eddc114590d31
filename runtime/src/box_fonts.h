#pragma once
// The fonts a message box is measured and shown in, and the measuring of its texts.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "box_layout.h"
#include "box_state.h"

namespace rt::detail {

// Releases a window's (or, for null, the screen's) device context and restores the font
// selected into it.
class WindowDc {
 public:
  WindowDc(HWND hwnd, HFONT font);
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc();
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_font_ = nullptr;
};

// Widths in the font selected into a device context, as the text control draws with it.
class FontMeasure : public box::TextMeasure {
 public:
  explicit FontMeasure(HDC dc) : dc_(dc) {}
  int Width(std::wstring_view text) const override;
  std::size_t Fit(std::wstring_view text, int width) const override;

 private:
  HDC dc_;
};

int ScreenDpi();
// The system's message font, as a dialog template names it at that dpi.
BoxFont MessageFont(int dpi);
// The font a dialog makes from its template's, as the dialog manager makes it.
LOGFONTW DialogFont(const BoxFont& box_font, int dpi);
// The thread's context for measuring a box's text, with font selected.
HDC TextDc(const LOGFONTW& font);

// The caption's width in the title bar's font.
int CaptionTextWidth(const std::wstring& caption);
// The caption as the title bar of a box with that client width shows it whole: cut to end
// in an ellipsis when it is wider.
std::wstring FittedCaption(const std::wstring& caption, int room);

}  // namespace rt::detail
