// A thread's device context for measuring text, kept from box to box with the last font it
// was asked for: making a font and getting a device context cost more than measuring a
// short text, and a thread's boxes measure in the same few fonts.
#pragma once

#include <windows.h>

namespace rt::detail {

class MeasuringDc {
 public:
  MeasuringDc() = default;
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  ~MeasuringDc();

  // The device context with font selected; the font is made again only when it differs
  // from the last one.
  HDC With(const LOGFONTW& font);

 private:
  // Frees the context and its font; false when one of them could not be freed.
  bool Release();

  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
  LOGFONTW made_{};
};

}  // namespace rt::detail
