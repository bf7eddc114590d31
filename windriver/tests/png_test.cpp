#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "windriver/error.h"
#include "windriver/png.h"

namespace {

// Pixels whose every byte differs from its neighbours', so that a swapped channel, a shifted
// row or a lost padding byte shows.
std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return rgb;
}

TEST(EncodePng, ReadsBackAsTheSamePixels) {
  // Widths whose rows are not a multiple of four bytes, and an image of a box's size.
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{1, 1}, {2, 2}, {3, 5}, {257, 3}, {400, 150}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const std::vector<std::uint8_t> rgb = Pattern(size.width, size.height);
    const std::vector<std::uint8_t> png = windriver::EncodePng(size.width, size.height, rgb);
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));

    const windriver::DecodedPng decoded = windriver::DecodePng(png);
    EXPECT_EQ(decoded.width, size.width);
    EXPECT_EQ(decoded.height, size.height);
    EXPECT_EQ(decoded.rgb, rgb);
  }
}

TEST(EncodePng, RefusesPixelsThatDoNotFitTheSize) {
  EXPECT_THROW(windriver::EncodePng(2, 2, std::vector<std::uint8_t>(11)), windriver::Error);
}

TEST(DecodePng, RefusesWhatIsNoImage) {
  const std::vector<std::uint8_t> not_png{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'};
  EXPECT_THROW(windriver::DecodePng(not_png), windriver::Error);
}

}  // namespace
