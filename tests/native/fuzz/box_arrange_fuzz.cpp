// A message box's text broken into lines, cut and arranged with its buttons, as the box does
// with what a caller passes. Input: a byte for the line width, one for the most lines, one for
// the button count, six for the box's measures (each within what a screen and a font give),
// then the text as UTF-16 code units (pairs of bytes), so breaks, blanks and surrogates come.
// Characters measure 1 to 13 pixels each, by their code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "box_layout.h"

namespace {

// Names the rule that failed, then ends the run as a crash that libFuzzer keeps.
void Fail(const char* rule, int line) {
  std::fprintf(stderr, "broken rule at line %d: %s\n", line, rule);
  std::abort();
}
#define REQUIRE(rule) ((rule) ? void(0) : Fail(#rule, __LINE__))

class CodeWidths : public rt::box::TextMeasure {
 public:
  int Width(std::wstring_view text) const override {
    int width = 0;
    for (const wchar_t c : text) width += 1 + static_cast<int>(static_cast<unsigned>(c) % 13);
    return width;
  }
};

bool Blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool HighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool LowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::wstring WithoutBlanks(std::wstring_view text) {
  std::wstring kept;
  for (const wchar_t c : text) {
    if (!Blank(c)) kept += c;
  }
  return kept;
}

// A line that is wider than width may only be one character that is: a glyph of its own.
bool Fits(const std::wstring& line, int width, const CodeWidths& measure) {
  if (measure.Width(line) <= width) return true;
  return line.size() == 1 || (line.size() == 2 && HighSurrogate(line[0]) && LowSurrogate(line[1]));
}

void CheckLines(std::wstring_view text, int width, std::size_t max_lines,
                const CodeWidths& measure) {
  std::vector<std::wstring> lines = rt::box::BreakLines(text, width, measure, max_lines);
  REQUIRE(lines.size() <= max_lines);
  std::wstring joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::wstring& line = lines[i];
    REQUIRE(line.find_first_of(L"\r\n") == std::wstring::npos);
    REQUIRE(Fits(line, width, measure));
    // Never between the two halves of a surrogate pair.
    if (i + 1 < lines.size() && !line.empty() && !lines[i + 1].empty()) {
      REQUIRE(!(HighSurrogate(line.back()) && LowSurrogate(lines[i + 1].front())));
    }
    joined += line;
  }
  // Only blanks go, and only where a line breaks; the rest keeps its order.
  if (lines.size() < max_lines) REQUIRE(WithoutBlanks(joined) == WithoutBlanks(text));

  const std::size_t before = lines.size();
  const bool dropped = rt::box::CutLines(lines, max_lines, width, measure);
  REQUIRE(dropped == (before > std::max<std::size_t>(max_lines, 1)));
  REQUIRE(lines.size() <= std::max<std::size_t>(max_lines, 1));
  if (dropped) {
    REQUIRE(!lines.empty() && !lines.back().empty() && lines.back().back() == rt::box::kEllipsis);
    REQUIRE(Fits(lines.back(), width, measure) ||
            lines.back() == std::wstring(1, rt::box::kEllipsis));
  }

  const std::wstring one = rt::box::FitLine(text, width, measure);
  if (measure.Width(text) <= width) {
    REQUIRE(one == text);
  } else {
    REQUIRE(!one.empty() && one.back() == rt::box::kEllipsis);
    REQUIRE(measure.Width(one) <= width || one == std::wstring(1, rt::box::kEllipsis));
  }
}

void CheckArrangement(const rt::box::BoxMetrics& m, std::wstring_view text,
                      std::size_t button_count, const CodeWidths& measure) {
  const rt::box::Arrangement a = rt::box::Arrange(m, text, button_count, measure);
  const std::size_t shown = std::min<std::size_t>(std::max<std::size_t>(button_count, 1), 8);
  REQUIRE(a.buttons.size() == shown);
  // Never more than the work area.
  REQUIRE(a.width <= m.work_width && a.height <= m.work_height);
  REQUIRE(a.client_width <= m.work_width - m.frame_width);
  REQUIRE(a.client_height <= m.work_height - m.frame_height);
  // Every button whole inside the box, in rows that do not overlap.
  for (std::size_t i = 0; i < a.buttons.size(); ++i) {
    const rt::box::Place& b = a.buttons[i];
    REQUIRE(b.x >= 0 && b.x + b.width <= a.client_width);
    REQUIRE(b.y >= 0 && b.y + b.height <= a.client_height);
    if (i > 0) {
      const rt::box::Place& p = a.buttons[i - 1];
      REQUIRE(b.y > p.y || (b.y == p.y && b.x >= p.x + p.width));
    }
  }
  // The text shown is the text's own characters, and ends in an ellipsis when it was cut.
  if (a.text_cut) {
    REQUIRE(!a.text.empty() && a.text.back() == rt::box::kEllipsis);
  } else {
    REQUIRE(WithoutBlanks(a.text) == WithoutBlanks(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 9;
  if (size < kHead) return 0;
  const int width = 1 + data[0];
  const std::size_t max_lines = data[1] % 12;
  const std::size_t button_count = data[2] % 10;
  rt::box::BoxMetrics m;
  m.work_width = 120 + data[3] * 9;
  m.work_height = 60 + data[4] * 8;
  m.frame_width = m.frame_height = 8;
  m.margin = data[5] % 16;
  m.gap = m.margin / 2;
  m.icon_width = m.icon_height = (data[6] & 1) != 0 ? 32 : 0;
  m.button_width = 20 + data[7] % 100;
  m.button_height = 14 + data[7] % 20;
  m.min_client_width = 100;
  m.caption_width = data[8];
  m.line_height = 8 + data[8] % 24;
  m.slack = data[6] % 4;

  std::wstring text;
  for (std::size_t i = kHead; i + 1 < size; i += 2) {
    text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  }
  // Text widened from what callers pass holds surrogates only in pairs.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (HighSurrogate(text[i]) && i + 1 < text.size() && LowSurrogate(text[i + 1])) {
      ++i;
    } else if (HighSurrogate(text[i]) || LowSurrogate(text[i])) {
      text[i] = L'?';
    }
  }

  const CodeWidths measure;
  CheckLines(text, width, max_lines, measure);
  CheckArrangement(m, text, button_count, measure);
  return 0;
}
