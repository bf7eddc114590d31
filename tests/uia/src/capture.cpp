/*
 * Copies a window's rectangle from the screen into an RGB image, and can save that image as a PNG.
 * The pixels come from the screen and not from the window itself, so the window has to be on
 * screen and uncovered to be captured whole.
 */
#include "uia/capture.h"

#include <string>

#include "uia/error.h"
#include "uia/png.h"
#include "uia/unique_handle.h"

namespace uia {

Image CaptureWindow(HWND window) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) FailCall("GetWindowRect");
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) throw Error("CaptureWindow: the window has no area");

  // A box that has just appeared may not have painted yet.
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(50);

  WindowDc screen(nullptr);
  if (screen.get() == nullptr) FailCall("GetDC(screen)");
  UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
  if (!memory) FailCall("CreateCompatibleDC");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) FailCall("CreateDIBSection");
  {
    // The inner scope deselects the bitmap before its owner deletes it, as GDI does not delete a
    // bitmap that is still selected into a DC.
    SelectedObject selected(memory.get(), bitmap.get());
    if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top,
                SRCCOPY | CAPTUREBLT)) {
      FailCall("BitBlt");
    }
  }
  // GDI may batch its calls, so the copy must be finished before the bits are read directly.
  GdiFlush();

  Image image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t pixels = std::size_t{image.width} * image.height;
  image.rgb.resize(pixels * 3);
  // Rows of 32-bit pixels need no padding, so one index runs through the whole image. Bytes 10 20
  // 30 00 (blue, green, red, unused) become 30 20 10.
  const auto* bgrx = static_cast<const std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    image.rgb[3 * i] = bgrx[4 * i + 2];
    image.rgb[3 * i + 1] = bgrx[4 * i + 1];
    image.rgb[3 * i + 2] = bgrx[4 * i];
  }
  return image;
}

void SaveWindowPng(HWND window, const std::string& path) {
  const Image image = CaptureWindow(window);
  WriteFile(path, EncodePng(image.width, image.height, image.rgb));
}

}  // namespace uia
