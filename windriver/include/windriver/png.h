#pragma once
// Screenshots as PNG files, through the system's own codecs (WIC's PNG encoder and decoder).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace windriver {

// rgb holds height rows of width pixels, three bytes each (red, green, blue), top row first.
// Throws Error when the pixels do not fit the size or the system's encoder fails.
std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint8_t> rgb);

// A PNG image read back: its size and its pixels as EncodePng takes them. Throws Error when
// the bytes are no image the system's decoder reads.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};
DecodedPng DecodePng(std::span<const std::uint8_t> png);

// Writes bytes to path; throws Error when the file cannot be written.
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace windriver
