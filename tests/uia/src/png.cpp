/*
 * Builds a PNG in memory and writes byte buffers to disk. EncodePng puts a filter byte before each
 * row, has ZlibStored wrap the rows, and passes each part to PutChunk, which frames it with its
 * length and CRC. Failures are thrown as Error.
 */
#include "uia/png.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "uia/error.h"
#include "win32/unique_handle.h"

namespace uia {

namespace {

// The length field of a stored block has 16 bits, so this is the largest it can hold.
constexpr std::size_t kMaxStoredBlock = 65535;

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Works from the low bit up, with the polynomial in reflected form to match the right shifts
    // in Crc32.
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The array of 5 takes a four-letter literal with its terminating zero; the zero is not written.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              std::span<const std::uint8_t> data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data, not the length.
  PutBigEndian32(out, Crc32(std::span(out).subspan(type_start)));
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // Built once, on the first call.
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) c = table[(c ^ byte) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The single byte 97 gives a = 98 and b = 98, so the result is 0x00620062.
std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : bytes) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out{0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  std::size_t offset = 0;
  // The body runs once even for empty data, since the stream needs a block marked as last. Empty
  // input gives 11 bytes: 2 of header, 5 of block header and 4 of checksum.
  do {
    const std::size_t length = std::min(kMaxStoredBlock, data.size() - offset);
    const bool last = offset + length == data.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00: stored
    const auto len = static_cast<std::uint16_t>(length);
    // The complement is taken as int and cut back to 16 bits: length 5 gives 0xFFFA.
    const auto nlen = static_cast<std::uint16_t>(~len);
    out.push_back(static_cast<std::uint8_t>(len));
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    out.push_back(static_cast<std::uint8_t>(nlen));
    out.push_back(static_cast<std::uint8_t>(nlen >> 8));
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(offset);
    out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(length));
    offset += length;
  } while (offset < data.size());
  // The checksum covers the original data, without the block headers.
  PutBigEndian32(out, Adler32(data));
  return out;
}

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint8_t> rgb) {
  // Widened before multiplying, so that a large width does not wrap at 32 bits.
  const std::size_t row_bytes = std::size_t{width} * 3;
  if (rgb.size() != row_bytes * height) throw Error("EncodePng: pixel data does not fit the size");

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian32(header, width);
  PutBigEndian32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);

  std::vector<std::uint8_t> scanlines;
  scanlines.reserve((row_bytes + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    scanlines.push_back(0);  // filter type None
    const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes * y);
    scanlines.insert(scanlines.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
  }
  PutChunk(png, "IDAT", ZlibStored(scanlines));
  PutChunk(png, "IEND", {});
  return png;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  HANDLE created = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileA reports failure with this value and not with null, so it is tested before the
  // owner takes the handle.
  if (created == INVALID_HANDLE_VALUE) FailCall("CreateFileA(" + path + ")");
  const win32::UniqueFile file(created);
  DWORD written = 0;
  // The leading :: picks the Win32 function; without it the name would mean this function's own
  // namespace. A short write counts as a failure too.
  if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    FailCall("WriteFile(" + path + ")");
  }
}

}  // namespace uia
