// Decoding of a message box's arguments, with the inputs at the edges of what is read:
// short and long icon strings, empty texts, every button bit.
#include <algorithm>
#include <array>
#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "box_layout.h"

namespace {

using namespace std::string_literals;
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

// The lead-byte ranges the system gives for three code pages (GetCPInfo's LeadByte).
constexpr std::array<unsigned char, 12> kSingleByte{};
constexpr std::array<unsigned char, 12> kShiftJis{0x81, 0x9F, 0xE0, 0xFC};  // 932
constexpr std::array<unsigned char, 12> kGbk{0x81, 0xFE};                   // 936

struct BarCase {
  const char* code_page;
  std::span<const unsigned char> ranges;
  std::string text;
  std::string decoded;
};

// "|" breaks a line where it is a character, never as the second byte of a two-byte one:
// in 932 and 936 0x7C is a trail byte too.
TEST(BoxLayoutNative, BarsBecomeLineBreaksOnlyWhereTheyAreCharacters) {
  const BarCase cases[] = {
      {"1252", kSingleByte, "", ""},
      {"1252", kSingleByte, "|", "\n"},
      {"1252", kSingleByte, "a||b|", "a\n\nb\n"},
      {"1252", kSingleByte, "\x83\x7C\x81\x7C", "\x83\n\x81\n"},
      {"1252", kSingleByte, std::string(100000, '|'), std::string(100000, '\n')},
      // Katakana PO, a full-width minus and katakana SO, then a break.
      {"932", kShiftJis, "\x83\x7C\x81\x7C\x83\x5C|next", "\x83\x7C\x81\x7C\x83\x5C\nnext"},
      {"932", kShiftJis, "|\xE0\x7C|\xFC\x7C|", "\n\xE0\x7C\n\xFC\x7C\n"},
      // Half-width katakana and the bytes between the ranges are characters of one byte.
      {"932", kShiftJis, "\xB1|\xA0|\xFD|", "\xB1\n\xA0\n\xFD\n"},
      // A lead byte's character ends after its trail byte, whatever that is.
      {"932", kShiftJis, "\x81\x81|\x81||", "\x81\x81\n\x81|\n"},
      {"932", kShiftJis, "a|\x81", "a\n\x81"},
      {"936", kGbk, "\x83\x7C\x81\x7C\xFE\x7C|next", "\x83\x7C\x81\x7C\xFE\x7C\nnext"},
      {"936", kGbk, "\x80|\xFF|", "\x80\n\xFF\n"},
  };
  for (const BarCase& c : cases) {
    EXPECT_EQ(rt::box::DecodeText(c.text, rt::box::LeadBytesFromRanges(c.ranges)), c.decoded)
        << "code page " << c.code_page << ", text of " << c.text.size() << " bytes";
  }
}

// The ranges end at the first pair of zeros.
TEST(BoxLayoutNative, LeadBytesAreTheRangesUpToTheirEnd) {
  const rt::box::LeadBytes shift_jis = rt::box::LeadBytesFromRanges(kShiftJis);
  EXPECT_EQ(shift_jis.count(), (0x9Fu - 0x81 + 1) + (0xFCu - 0xE0 + 1));
  EXPECT_TRUE(shift_jis[0x81] && shift_jis[0x9F] && shift_jis[0xE0] && shift_jis[0xFC]);
  EXPECT_FALSE(shift_jis[0x80] || shift_jis[0xA0] || shift_jis[0xDF] || shift_jis[0xFD]);
  const std::array<unsigned char, 6> cut_short{0x81, 0x9F, 0, 0, 0xE0, 0xFC};
  EXPECT_EQ(rt::box::LeadBytesFromRanges(cut_short).count(), 0x9Fu - 0x81 + 1);
  EXPECT_TRUE(rt::box::LeadBytesFromRanges(kSingleByte).none());
}

struct CutCase {
  std::string text;
  std::string caption;
  std::string shown_text;
  bool text_cut;
  std::string shown_caption;
  bool caption_cut;
};

// The runtime's strings end at their first NUL, and what a box takes is bounded.
TEST(BoxLayoutNative, TextAndCaptionEndAtNulAndAreCutAtTheirLimits) {
  using rt::box::kMaxCaptionLength;
  using rt::box::kMaxTextLength;
  const std::string at_text_limit(kMaxTextLength, 'x');
  const std::string at_caption_limit(kMaxCaptionLength, 'c');
  const CutCase cases[] = {
      {"abc\0def"s, "cap\0tion"s, "abc", false, "cap", false},
      {"\0"s, "\0"s, "", false, "", false},
      {"a|\0|b"s, "", "a\n", false, "", false},
      {at_text_limit, at_caption_limit, at_text_limit, false, at_caption_limit, false},
      {at_text_limit + "y", at_caption_limit + "d", at_text_limit, true, at_caption_limit, true},
      {std::string(65537, '|'), std::string(40000, 'c'), std::string(kMaxTextLength, '\n'), true,
       at_caption_limit, true},
      // A NUL before the limit ends the string there, whatever follows.
      {"short\0"s + std::string(100000, 'x'), "", "short", false, "", false},
  };
  for (const CutCase& c : cases) {
    const rt::box::BoxLayout layout = rt::box::Decode(c.text, c.caption, "", 1, 0, {});
    EXPECT_EQ(layout.text, c.shown_text) << "text of " << c.text.size();
    EXPECT_EQ(layout.text_cut, c.text_cut) << "text of " << c.text.size();
    EXPECT_EQ(layout.caption, c.shown_caption) << "caption of " << c.caption.size();
    EXPECT_EQ(layout.caption_cut, c.caption_cut) << "caption of " << c.caption.size();
  }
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
    const rt::box::BoxLayout layout = rt::box::Decode("t", "c", "", c.mask, c.default_button, {});
    std::vector<std::string_view> labels;
    for (const auto& button : layout.buttons) labels.push_back(button.label);
    EXPECT_EQ(labels, c.labels) << "mask " << c.mask;
    EXPECT_EQ(layout.default_index, c.default_index) << "mask " << c.mask;
    EXPECT_LT(layout.default_index, layout.buttons.size());
    EXPECT_EQ(layout.has_cancel, c.has_cancel) << "mask " << c.mask;
  }
}

TEST(BoxLayoutNative, ButtonIdsMapBackToCodesOfShownButtonsOnly) {
  const rt::box::BoxLayout layout = rt::box::Decode("", "", "", 2 + 4, 0, {});
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdYes), 2);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdNo), 4);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdOk), 0);
  EXPECT_EQ(rt::box::CodeForId(layout, rt::box::kIdCancel), 0);
  EXPECT_EQ(rt::box::CodeForId(layout, -1), 0);
  EXPECT_TRUE(layout.caption.empty());
  EXPECT_EQ(layout.icon_id, 0);
}

// A font where W is wide, a few glyphs are narrow and the rest alike; it measures through
// the default Fit, which is tested against a plain scan below.
class FakeFont : public rt::box::TextMeasure {
 public:
  int Width(std::wstring_view text) const override {
    int width = 0;
    for (wchar_t c : text) width += Glyph(c);
    return width;
  }
  static int Glyph(wchar_t c) {
    if (c == L'W') return 11;
    if (c == L'i' || c == L'l' || c == L'.') return 2;
    return 6;
  }
};

// Every character one unit wide, so that widths are character counts.
class UnitFont : public rt::box::TextMeasure {
 public:
  int Width(std::wstring_view text) const override {
    int width = 0;
    for (wchar_t c : text) width += c == L'W' ? 3 : 1;
    return width;
  }
};

TEST(BoxLayoutNative, FitFindsTheLongestStartWithinTheWidth) {
  const FakeFont font;
  const std::wstring texts[] = {L"", L"W", L"iiiiWWWWllll", std::wstring(1000, L'W'),
                                std::wstring(777, L'x') + L"WWW"};
  for (const std::wstring& text : texts) {
    for (int width : {0, 1, 2, 5, 6, 11, 12, 100, 5000, 100000}) {
      std::size_t expected = 0;
      while (expected < text.size() &&
             font.Width(std::wstring_view(text).substr(0, expected + 1)) <= width)
        ++expected;
      EXPECT_EQ(font.Fit(text, width), expected) << text.size() << " chars in " << width;
    }
  }
}

struct BreakCase {
  std::wstring text;
  int width;
  std::vector<std::wstring> lines;
};

TEST(BoxLayoutNative, LinesBreakAtBlanksAndInsideWordsWiderThanALine) {
  const BreakCase cases[] = {
      {L"", 10, {L""}},
      {L"short", 10, {L"short"}},
      {L"two words here and more", 10, {L"two words", L"here and", L"more"}},
      // A word wider than the line breaks where it stops fitting, as in an edit control.
      {L"abcdefghijklmnopqrstuvwxyz", 10, {L"abcdefghij", L"klmnopqrst", L"uvwxyz"}},
      {L"c:\\mydownloads\\folder", 8, {L"c:\\mydow", L"nloads\\f", L"older"}},
      {L"a\nb\r\nc\rd", 10, {L"a", L"b", L"c", L"d"}},
      {L"a\n", 10, {L"a", L""}},
      {L"\n\n", 10, {L"", L"", L""}},
      // The blanks where a line breaks go; those starting a paragraph stay.
      {L"word    spaces", 6, {L"word", L"spaces"}},
      {L"word\tnext", 6, {L"word", L"next"}},
      {L"  lead", 10, {L"  lead"}},
      {L"   WWW", 6, {L"   W", L"WW"}},
      {L"a            ", 4, {L"a"}},
      {L"     ", 2, {L"  ", L"  ", L" "}},
      // Each line has one character at least, even one wider than the line.
      {L"WW", 1, {L"W", L"W"}},
      // A surrogate pair stays whole.
      {L"ab\xD83D\xDE00"
       L"cd",
       3,
       {L"ab",
        L"\xD83D\xDE00"
        L"c",
        L"d"}},
      {L"\xD83D\xDE00\xD83D\xDE00", 1, {L"\xD83D\xDE00", L"\xD83D\xDE00"}},
  };
  const UnitFont font;
  for (const BreakCase& c : cases) {
    EXPECT_EQ(rt::box::BreakLines(c.text, c.width, font, 100), c.lines)
        << c.text.size() << " chars in " << c.width;
  }
  EXPECT_EQ(rt::box::BreakLines(L"a\nb\nc", 10, font, 2), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(rt::box::BreakLines(std::wstring(100000, L'x'), 10, font, 3).size(), 3u);
}

// FakeFont, counting the characters it is handed to measure.
class CountingFont : public FakeFont {
 public:
  int Width(std::wstring_view text) const override {
    handed += text.size();
    return FakeFont::Width(text);
  }
  std::size_t Fit(std::wstring_view text, int width) const override {
    handed += text.size();
    std::size_t fit = 0;
    for (int used = 0; fit < text.size() && (used += Glyph(text[fit])) <= width;) ++fit;
    return fit;
  }
  mutable std::size_t handed = 0;
};

// What a line break measures follows the text it keeps, not the line's width (the box's font
// measures all it is handed, up to a character a pixel).
TEST(BoxLayoutNative, BreakingMeasuresInProportionToTheTextKept) {
  std::wstring words, mixed;
  while (words.size() < 30000) words += L"several words ";
  std::mt19937 random(11);
  const std::wstring alphabet = L"WWiil. xxab";
  for (int i = 0; i < 30000; ++i) mixed.push_back(alphabet[random() % alphabet.size()]);
  const std::wstring texts[] = {words, mixed, std::wstring(30000, L'W'), std::wstring(30000, L'i')};
  for (const std::wstring& text : texts) {
    const CountingFont font;
    const std::vector<std::wstring> lines = rt::box::BreakLines(text, 783, font, 100000);
    std::size_t kept = 0;
    for (const std::wstring& line : lines) kept += line.size();
    EXPECT_GT(lines.size(), 20u);
    EXPECT_LE(font.handed, 2 * kept) << lines.size() << " lines of " << text.size() << " chars";
  }
}

struct CutLinesCase {
  std::vector<std::wstring> lines;
  std::size_t max_lines;
  int width;
  std::vector<std::wstring> kept;
  bool cut;
};

TEST(BoxLayoutNative, LinesPastTheLimitAreCutAtTheLastWholeLine) {
  const CutLinesCase cases[] = {
      {{L"aaaa", L"bbbb", L"cccc"}, 3, 4, {L"aaaa", L"bbbb", L"cccc"}, false},
      {{L"aaaa", L"bbbb", L"cccc"}, 2, 5, {L"aaaa", L"bbbb\u2026"}, true},
      {{L"aaaa", L"bbbb", L"cccc"}, 2, 4, {L"aaaa", L"bbb\u2026"}, true},
      {{L"one", L"two  ", L"three"}, 2, 10, {L"one", L"two\u2026"}, true},
      {{L"one", L"two"}, 0, 10, {L"one\u2026"}, true},
      {{L"x\xD83D\xDE00", L"y"}, 1, 3, {L"x\u2026"}, true},
  };
  const UnitFont font;
  for (const CutLinesCase& c : cases) {
    std::vector<std::wstring> lines = c.lines;
    EXPECT_EQ(rt::box::CutLines(lines, c.max_lines, c.width, font), c.cut);
    EXPECT_EQ(lines, c.kept);
  }
}

// A caption in its title bar: whole, or cut to end in an ellipsis that still fits.
TEST(BoxLayoutNative, OneLineIsWholeOrEndsInAnEllipsisThatFits) {
  const UnitFont font;
  EXPECT_EQ(rt::box::FitLine(L"caption", 7, font), L"caption");
  EXPECT_EQ(rt::box::FitLine(L"caption", 6, font), L"capti\u2026");
  EXPECT_EQ(rt::box::FitLine(L"two words", 5, font), L"two\u2026");
  EXPECT_EQ(rt::box::FitLine(L"WWW", 2, font), L"\u2026");
  EXPECT_EQ(rt::box::FitLine(L"", 0, font), L"");
  const std::wstring long_caption(40000, L'c');
  EXPECT_EQ(rt::box::FitLine(long_caption, 1000, font), std::wstring(999, L'c') + L"\u2026");
}

// A box of the default look under Wine.
rt::box::BoxMetrics Metrics(int work_width, int work_height, bool icon) {
  rt::box::BoxMetrics m;
  m.work_width = work_width;
  m.work_height = work_height;
  m.frame_width = 6;
  m.frame_height = 25;
  m.margin = 11;
  m.gap = 6;
  m.icon_width = icon ? 32 : 0;
  m.icon_height = icon ? 32 : 0;
  m.button_width = 75;
  m.button_height = 23;
  m.min_client_width = 200;
  m.caption_width = 60;
  m.line_height = 13;
  m.slack = 5;
  return m;
}

bool Within(const rt::box::Place& inner, const rt::box::Place& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::wstring Glyphs(std::wstring_view text) {
  std::wstring glyphs;
  for (wchar_t c : text)
    if (c != L' ' && c != L'\n' && c != L'\t' && c != L'\r') glyphs.push_back(c);
  return glyphs;
}

// Whatever the text, screen and buttons: the box fits the work area, every button and the
// text lie inside it apart, each line fits its control, and what is shown is the text's
// start, whole or ending in the ellipsis.
TEST(BoxLayoutNative, EveryPartStaysInsideABoxInsideTheWorkArea) {
  std::wstring words, lines, mixed;
  while (words.size() < 30000) words += L"several words ";
  while (lines.size() < 30000) lines += L"line\n";
  std::mt19937 random(7);
  const std::wstring alphabet = L"WWiil. x\n\tab";
  for (int i = 0; i < 20000; ++i) mixed.push_back(alphabet[random() % alphabet.size()]);
  std::wstring path = L"c:\\mydownloads";
  while (path.size() < 330) path += L"\\folder";
  const std::wstring texts[] = {L"",   L"FileChanged", std::wstring(3000, L'W'), path, words,
                                lines, mixed,          std::wstring(32000, L'x')};
  const FakeFont font;
  for (const auto& [work_width, work_height] :
       {std::pair{1280, 1024}, {1920, 1080}, {640, 480}, {320, 240}, {3840, 2160}, {200, 150}}) {
    for (const std::wstring& text : texts) {
      for (std::size_t buttons : {1u, 2u, 8u}) {
        for (bool icon : {false, true}) {
          const rt::box::BoxMetrics m = Metrics(work_width, work_height, icon);
          const rt::box::Arrangement a = rt::box::Arrange(m, text, buttons, font);
          const std::string where = std::to_string(work_width) + "x" + std::to_string(work_height) +
                                    ", " + std::to_string(text.size()) + " chars, " +
                                    std::to_string(buttons) + " buttons";
          EXPECT_LE(a.client_width + m.frame_width, work_width) << where;
          EXPECT_LE(a.client_height + m.frame_height, work_height) << where;
          EXPECT_EQ(a.width, a.client_width + m.frame_width) << where;
          EXPECT_EQ(a.height, a.client_height + m.frame_height) << where;
          const rt::box::Place client{0, 0, a.client_width, a.client_height};
          EXPECT_TRUE(Within(a.text_place, client)) << where;
          ASSERT_EQ(a.buttons.size(), buttons) << where;
          for (std::size_t i = 0; i < a.buttons.size(); ++i) {
            EXPECT_TRUE(Within(a.buttons[i], client)) << where << ", button " << i;
            EXPECT_GE(a.buttons[i].y, a.text_place.y + a.text_place.height) << where;
            for (std::size_t j = 0; j < i; ++j) {
              const rt::box::Place &p = a.buttons[i], &q = a.buttons[j];
              EXPECT_TRUE(p.x >= q.x + q.width || q.x >= p.x + p.width || p.y >= q.y + q.height ||
                          q.y >= p.y + p.height)
                  << where << ", buttons " << j << " and " << i << " overlap";
            }
          }
          std::size_t start = 0;
          int count = 0;
          while (start <= a.text.size()) {
            const std::size_t end = std::min(a.text.find(L'\n', start), a.text.size());
            EXPECT_LE(font.Width(std::wstring_view(a.text).substr(start, end - start)) + m.slack,
                      a.text_place.width)
                << where << ", line " << count;
            ++count;
            start = end + 1;
          }
          EXPECT_EQ(count * m.line_height, a.text_place.height) << where;
          std::wstring shown = Glyphs(a.text);
          const std::wstring all = Glyphs(text);
          EXPECT_EQ(a.text_cut, !shown.empty() && shown.back() == rt::box::kEllipsis) << where;
          if (a.text_cut) shown.pop_back();
          EXPECT_EQ(all.compare(0, shown.size(), shown), 0) << where;
          if (!a.text_cut) {
            EXPECT_EQ(shown, all) << where;
          }
        }
      }
    }
  }
}

// The word of 3,000 Ws: lines of two thirds of the screen, OK centred below them.
TEST(BoxLayoutNative, ThreeThousandWsBreakIntoLinesAboveACentredButton) {
  const FakeFont font;
  const rt::box::BoxMetrics m = Metrics(1280, 1024, true);
  const rt::box::Arrangement a = rt::box::Arrange(m, std::wstring(3000, L'W'), 1, font);
  const int line_width = 1280 * 2 / 3 - (11 + 32 + 11) - 11 - 5;  // 783 pixels: 71 Ws
  const int per_line = line_width / 11;
  EXPECT_FALSE(a.text_cut);
  EXPECT_EQ(a.text.substr(0, a.text.find(L'\n')),
            std::wstring(static_cast<std::size_t>(per_line), L'W'));
  EXPECT_EQ(a.text_place.height, (3000 + per_line - 1) / per_line * 13);
  EXPECT_EQ(a.client_width, 11 + 32 + 11 + per_line * 11 + 5 + 11);
  ASSERT_EQ(a.buttons.size(), 1u);
  EXPECT_EQ(a.buttons[0].x, (a.client_width - 75) / 2);
}

// Buttons that one row of the box cannot hold go on to further rows.
TEST(BoxLayoutNative, ButtonsWrapIntoRowsOnANarrowScreen) {
  const FakeFont font;
  const rt::box::Arrangement a = rt::box::Arrange(Metrics(320, 480, false), L"x", 8, font);
  ASSERT_EQ(a.buttons.size(), 8u);
  EXPECT_EQ(a.buttons[0].y, a.buttons[2].y);
  EXPECT_LT(a.buttons[0].y, a.buttons[7].y);
  EXPECT_LE(a.buttons[7].y + a.buttons[7].height + 11, a.client_height);
}

}  // namespace
