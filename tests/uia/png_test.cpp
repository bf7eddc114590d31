/*
 * Checks the PNG writer by taking its output apart again with a small independent reader.
 * InflateStored undoes ZlibStored and verifies the block headers and the Adler-32 trailer, and the
 * EncodePng test walks the chunks and hands the IDAT data to it. The checksums are tested on their
 * own against fixed values, because the reader relies on them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "uia/png.h"

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Needs four bytes from at onwards, as the index is not checked. 00 00 01 02 gives 258.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Reads a zlib stream of stored blocks back; fails the test on anything else.
std::vector<std::uint8_t> InflateStored(const std::vector<std::uint8_t>& stream) {
  std::vector<std::uint8_t> data;
  EXPECT_EQ(stream.at(0), 0x78);
  // The two header bytes, read as one big-endian number, must be a multiple of 31: 0x7801 is
  // 30721, or 31 * 991.
  EXPECT_EQ((stream.at(0) * 256 + stream.at(1)) % 31, 0) << "zlib header check bits";
  std::size_t at = 2;
  for (bool last = false; !last;) {
    const std::uint8_t header = stream.at(at);
    last = (header & 1) != 0;
    EXPECT_EQ(header >> 1, 0) << "not a stored block";
    // Block lengths are little-endian, unlike the PNG fields and the checksum, and are followed by
    // their complement.
    const unsigned len = stream.at(at + 1) | unsigned{stream.at(at + 2)} << 8;
    const unsigned nlen = stream.at(at + 3) | unsigned{stream.at(at + 4)} << 8;
    EXPECT_EQ(len ^ nlen, 0xFFFFu);
    at += 5;
    data.insert(data.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                stream.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  EXPECT_EQ(BigEndian32(stream, at), uia::Adler32(data));
  // Nothing may follow the four checksum bytes.
  EXPECT_EQ(at + 4, stream.size());
  return data;
}

TEST(Checksums, MatchKnownValues) {
  EXPECT_EQ(uia::Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(uia::Crc32(Bytes("")), 0u);
  EXPECT_EQ(uia::Adler32(Bytes("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(uia::Adler32(Bytes("")), 1u);
}

TEST(Checksums, AdlerReducesModuloOnLongInput) {
  // 0xFF bytes overflow an unreduced 16-bit sum within a few hundred bytes.
  const std::vector<std::uint8_t> ones(100000, 0xFF);
  // The reference sum reduces at every byte; without that, a alone would reach 25500001 here,
  // where the reduced value is 12332.
  std::uint64_t a = 1, b = 0;
  for (std::uint8_t byte : ones) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(uia::Adler32(ones), static_cast<std::uint32_t>(b << 16 | a));
}

TEST(ZlibStored, RoundTripsAcrossBlockBoundaries) {
  // Size 0 still needs one empty block, 65535 fills one block exactly, 65536 spills a single byte
  // into a second, and 200000 takes four.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{200000}}) {
    std::vector<std::uint8_t> data(size);
    // The i / 251 term breaks the 256-byte period of i * 7, so shifted data would not compare
    // equal.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    EXPECT_EQ(InflateStored(uia::ZlibStored(data)), data) << "size " << size;
  }
}

TEST(EncodePng, WritesSignatureChunksAndRows) {
  // 2 x 2: red, green / blue, white.
  const std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const std::vector<std::uint8_t> png = uia::EncodePng(2, 2, rgb);

  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Stops the test here if the output is too short for std::equal to read.
  ASSERT_GE(png.size(), signature.size());
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));

  std::vector<std::string> types;
  std::vector<std::uint8_t> idat;
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t length = BigEndian32(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::vector<std::uint8_t> typed(
        png.begin() + static_cast<std::ptrdiff_t>(at + 4),
        png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    EXPECT_EQ(BigEndian32(png, at + 8 + length), uia::Crc32(typed)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(BigEndian32(png, at + 8), 2u);
      EXPECT_EQ(BigEndian32(png, at + 12), 2u);
      EXPECT_EQ(png[at + 16], 8);  // bit depth
      EXPECT_EQ(png[at + 17], 2);  // RGB
    }
    if (type == "IDAT") idat.assign(typed.begin() + 4, typed.end());
    types.push_back(type);
    // A chunk is its data plus 12 bytes: length, type and CRC take four each.
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each row is a zero filter byte and then two pixels of three bytes.
  const std::vector<std::uint8_t> rows{0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};
  EXPECT_EQ(InflateStored(idat), rows);
}

// A 2 x 2 image needs 12 bytes, so 11 is one short.
TEST(EncodePng, RefusesPixelsThatDoNotFitTheSize) {
  EXPECT_ANY_THROW(uia::EncodePng(2, 2, std::vector<std::uint8_t>(11)));
}

}  // namespace
