#pragma once
// A small PNG writer: 8-bit RGB, no filtering, the image data in stored (uncompressed)
// deflate blocks. Screenshots of boxes are small; no compression library is needed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace uia {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

// The zlib stream of data in stored blocks of at most 65535 bytes each.
std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> data);

// rgb holds height rows of width pixels, three bytes each (red, green, blue), top row first.
std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint8_t> rgb);

// Writes bytes to path; throws Error when the file cannot be written.
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace uia
