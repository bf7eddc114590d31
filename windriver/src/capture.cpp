/*
 * Takes a window's picture off the screen and hands it on as RGB bytes or a PNG file. The window
 * is repainted first, then its screen rectangle is copied into a 32-bit bitmap in memory whose
 * pixels are repacked to three bytes each. Because the source is the screen, whatever covers the
 * window there is in the picture too.
 */
#include "windriver/capture.h"

#include <string>

#include "win32/unique_handle.h"
#include "windriver/error.h"
#include "windriver/png.h"

namespace windriver {

namespace {

// A device context from GetDC, given back with ReleaseDC.
class WindowDc {
 public:
  // A null hwnd gives the DC of the whole screen, which is how CaptureWindow uses it.
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(hwnd_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects an object into a DC for the lifetime of this value.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    // Puts the former object back, because GDI does not delete a bitmap that is still selected
    // into a DC.
    if (old_ != nullptr) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

Image CaptureWindow(HWND window) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) FailCall("GetWindowRect");
  // GetWindowRect's right and bottom lie just outside the window, so left 100 and right 300 make a
  // width of 200 with no 1 added.
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) throw Error("CaptureWindow: the window has no area");

  // A box that has just appeared may not have painted yet.
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // RDW_UPDATENOW covers the window's own painting; the pause leaves time for the result to reach
  // the screen.
  Sleep(50);

  WindowDc screen(nullptr);
  if (screen.get() == nullptr) FailCall("GetDC(screen)");
  const win32::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
  if (!memory) FailCall("CreateCompatibleDC");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const win32::UniqueGdiObject bitmap(
      CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) FailCall("CreateDIBSection");
  {
    // The inner block ends the selection before the bitmap is destroyed.
    SelectedObject selected(memory.get(), bitmap.get());
    // CAPTUREBLT brings layered windows into the copy as well.
    if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top,
                SRCCOPY | CAPTUREBLT)) {
      FailCall("BitBlt");
    }
  }
  // GDI may batch its drawing; the flush makes the copy complete before bits is read directly.
  GdiFlush();

  Image image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t pixels = std::size_t{image.width} * image.height;
  image.rgb.resize(pixels * 3);
  const auto* bgrx = static_cast<const std::uint8_t*>(bits);
  // Rows of 32-bit pixels need no padding, so one index runs through the whole image. Pixel 1 has
  // blue, green and red at bytes 4, 5 and 6, which go to rgb[5], rgb[4] and rgb[3].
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

}  // namespace windriver
