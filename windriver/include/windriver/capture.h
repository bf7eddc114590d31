#pragma once
// Screenshots of a window as the screen shows it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace windriver {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // top row first, three bytes a pixel
};

// Copies the window's rectangle, frame included, from the screen. Throws Error on failure.
Image CaptureWindow(HWND window);

// CaptureWindow, written as a PNG file to path (a Windows path; forward slashes work).
void SaveWindowPng(HWND window, const std::string& path);

}  // namespace windriver
