// Decoding of a message box's arguments, with the inputs at the edges of what is read:
// short and long icon strings, empty texts, every button bit.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "box_layout.h"

namespace {

using namespace std::string_view_literals;

struct IconCase {
  std::string_view icon;
  int id;
};

TEST(BoxLayoutNative, IconStringsDecodeOnlyWhenExact) {
  const IconCase cases[] = {
      {""sv, 0},
      {"\xFF"sv, 0},
      {"\xFF\x01"sv, 0},
      {"\xFF\x01\x03"sv, 0},
      {"\xFF\x01\x03\x7F"sv, 32514},  // question
      {"\xFF\x01\x01\x7F"sv, 32512},  // first system icon
      {"\xFF\x01\x07\x7F"sv, 32518},  // last system icon
      {"\xFF\x01\x00\x7F"sv, 0},      // one below the first
      {"\xFF\x01\x08\x7F"sv, 0},      // one above the last
      {"\xFF\x01\x03\x7F\x00"sv, 0},  // trailing byte
      {"\xFE\x01\x03\x7F"sv, 0},
      {"\xFF\x02\x03\x7F"sv, 0},
      {"\xFF\x01\xFF\xFF"sv, 0},
      {"\x00\x00\x00\x00"sv, 0},
  };
  for (const IconCase& c : cases) {
    EXPECT_EQ(rt::box::DecodeIcon(c.icon), c.id) << "icon of " << c.icon.size() << " bytes";
  }
}

TEST(BoxLayoutNative, BarsBecomeLineBreaks) {
  EXPECT_EQ(rt::box::DecodeText(""), "");
  EXPECT_EQ(rt::box::DecodeText("|"), "\n");
  EXPECT_EQ(rt::box::DecodeText("a||b|"), "a\n\nb\n");
  const std::string long_text(100000, '|');
  EXPECT_EQ(rt::box::DecodeText(long_text), std::string(100000, '\n'));
  // Embedded NULs are text like any other byte.
  EXPECT_EQ(rt::box::DecodeText("a\0|b"sv), "a\0\nb"sv);
}

struct ButtonsCase {
  rt::LONG mask;
  rt::LONG default_button;
  std::vector<std::string_view> labels;
  std::size_t default_index;
  bool has_cancel;
};

TEST(BoxLayoutNative, ButtonMasksAndDefaults) {
  const ButtonsCase cases[] = {
      {0, 0, {"OK"}, 0, false},
      {256, 0, {"OK"}, 0, false},  // no known bit
      {-1, 0, {"OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"}, 0, true},
      {2 + 4, 0, {"&Yes", "&No"}, 0, false},
      {2 + 4, 4, {"&Yes", "&No"}, 1, false},
      {2 + 4, 1, {"&Yes", "&No"}, 0, false},  // default not shown
      {2 + 4, 6, {"&Yes", "&No"}, 0, false},  // not a single button
      {64 + 1, 64, {"OK", "Cancel"}, 1, true},
      {128 + 512, 0, {"&Help"}, 0, false},
      {1, -1, {"OK"}, 0, false},
  };
  for (const ButtonsCase& c : cases) {
    const rt::box::BoxLayout layout = rt::box::Decode("t", "c", "", c.mask, c.default_button);
    std::vector<std::string_view> labels;
    for (const auto& button : layout.buttons) labels.push_back(button.label);
    EXPECT_EQ(labels, c.labels) << "mask " << c.mask;
    EXPECT_EQ(layout.default_index, c.default_index) << "mask " << c.mask;
    EXPECT_LT(layout.default_index, layout.buttons.size());
    EXPECT_EQ(layout.has_cancel, c.has_cancel) << "mask " << c.mask;
  }
}

TEST(BoxLayoutNative, ButtonIdsMapBackToCodesOfShownButtonsOnly) {
  const rt::box::BoxLayout layout = rt::box::Decode("", "", "", 2 + 4, 0);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdYes), 2);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdNo), 4);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdOk), 0);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdCancel), 0);
  EXPECT_EQ(rt::box::CodeForId(layout, -1), 0);
  EXPECT_TRUE(layout.caption.empty());
  EXPECT_EQ(layout.icon_id, 0);
}

}  // namespace
