#include "box_layout.h"

#include <algorithm>
#include <utility>

namespace rt::box {

namespace {

// IDI_APPLICATION through IDI_SHIELD: the system icons LoadIcon(nullptr, ...) knows.
constexpr int kFirstSystemIcon = 32512;
constexpr int kLastSystemIcon = 32518;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Where a line broken inside a word ends: after at least one character, and never between
// the halves of a surrogate pair.
std::size_t WordBreak(std::wstring_view rest, std::size_t fit) {
  std::size_t end = std::max<std::size_t>(fit, 1);
  if (end < rest.size() && IsHighSurrogate(rest[end - 1])) end = end > 1 ? end - 1 : end + 1;
  return end;
}

// The heights a box's parts take from top to bottom, besides its text's lines.
struct Vertical {
  int margin, gap, button_height;
  int icon_excess;  // how much taller than the text the icon is
};

// How many leading characters of text fit in width, measuring a window of it about as long as
// a line keeps: window's estimate grows (doubling) only while all of it fits, and follows
// each line broken at the width. So the measuring follows the text kept, not the width
// (with a glyph a pixel wide at least, several times more characters than fit).
std::size_t FitInWindow(std::wstring_view text, int width, const TextMeasure& measure,
                        std::size_t& window) {
  std::size_t size = std::min(text.size(), window);
  for (;;) {
    const std::size_t fit = measure.Fit(text.substr(0, size), width);
    if (fit < size) {
      window = fit + fit / 4 + 16;
      return fit;
    }
    if (size == text.size()) return fit;
    size = std::min(text.size(), std::max<std::size_t>(2 * size, 1));
  }
}

}  // namespace

int DecodeIcon(std::string_view icon) {
  if (icon.size() != 4 || static_cast<unsigned char>(icon[0]) != 0xFF ||
      static_cast<unsigned char>(icon[1]) != 0x01) {
    return 0;
  }
  const int encoded =
      static_cast<unsigned char>(icon[2]) | (static_cast<unsigned char>(icon[3]) << 8);
  const int id = encoded - 1;
  return id >= kFirstSystemIcon && id <= kLastSystemIcon ? id : 0;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

LeadBytes LeadBytesFromRanges(std::span<const unsigned char> ranges) {
  LeadBytes lead_bytes;
  for (std::size_t i = 0; i + 1 < ranges.size() && (ranges[i] != 0 || ranges[i + 1] != 0); i += 2) {
    for (unsigned byte = ranges[i]; byte <= ranges[i + 1]; ++byte) lead_bytes.set(byte);
  }
  return lead_bytes;
}

std::string DecodeText(std::string_view text, const LeadBytes& lead_bytes) {
  std::string decoded(text);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (lead_bytes[static_cast<unsigned char>(decoded[i])]) {
      ++i;  // the trail byte, whatever it is
    } else if (decoded[i] == '|') {
      decoded[i] = '\n';
    }
  }
  return decoded;
}

BoxLayout Decode(std::string_view text, std::string_view caption, std::string_view icon,
                 LONG buttons, LONG default_button, const LeadBytes& lead_bytes) {
  BoxLayout layout;
  text = UpToNul(text);
  caption = UpToNul(caption);
  layout.text_cut = text.size() > kMaxTextLength;
  layout.caption_cut = caption.size() > kMaxCaptionLength;
  // A character takes a byte at least, so the widened text is no longer than this either.
  layout.text = DecodeText(text.substr(0, kMaxTextLength), lead_bytes);
  layout.caption = std::string(caption.substr(0, kMaxCaptionLength));
  layout.icon_id = DecodeIcon(icon);
  for (const BoxButton& button : kButtons) {
    if ((buttons & button.code) != 0) layout.buttons.push_back(button);
  }
  if (layout.buttons.empty()) layout.buttons.push_back(kButtons[0]);
  layout.default_index = 0;
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    if (layout.buttons[i].code == default_button) layout.default_index = i;
    if (layout.buttons[i].id == kIdCancel) layout.has_cancel = true;
  }
  return layout;
}

LONG CodeForId(const BoxLayout& layout, int id) {
  for (const BoxButton& button : layout.buttons) {
    if (button.id == id) return button.code;
  }
  return 0;
}

std::size_t TextMeasure::Fit(std::wstring_view text, int width) const {
  // Widths grow with the length: double the probe until it no longer fits, then halve.
  std::size_t fits = 0, probe = 1;
  while (probe < text.size() && Width(text.substr(0, probe)) <= width) {
    fits = probe;
    probe *= 2;
  }
  if (probe >= text.size()) {
    if (Width(text) <= width) return text.size();
    probe = text.size();
  }
  while (probe - fits > 1) {
    const std::size_t middle = fits + (probe - fits) / 2;
    if (Width(text.substr(0, middle)) <= width) {
      fits = middle;
    } else {
      probe = middle;
    }
  }
  return fits;
}

std::vector<std::wstring> BreakLines(std::wstring_view text, int width, const TextMeasure& measure,
                                     std::size_t max_lines) {
  std::vector<std::wstring> lines;
  std::size_t window = 64;  // the first line's estimate; later ones follow the lines before
  std::size_t at = 0;
  while (lines.size() < max_lines) {
    const std::size_t end = std::min(text.find_first_of(L"\r\n", at), text.size());
    std::wstring_view rest = text.substr(at, end - at);
    bool first = true;
    while (lines.size() < max_lines && (first || !rest.empty())) {
      first = false;
      const std::size_t fit = FitInWindow(rest, width, measure, window);
      if (fit >= rest.size()) {
        lines.emplace_back(rest);
        break;
      }
      // rest[fit] is the first character that does not fit: a blank there or before it,
      // after something else, ends the line.
      const std::size_t blank = rest.find_last_of(L" \t", fit);
      const std::size_t glyph =
          blank != std::wstring_view::npos ? rest.find_last_not_of(L" \t", blank) : blank;
      if (glyph != std::wstring_view::npos) {
        lines.emplace_back(rest.substr(0, glyph + 1));
        rest.remove_prefix(std::min(rest.find_first_not_of(L" \t", blank), rest.size()));
      } else {
        const std::size_t cut = WordBreak(rest, fit);
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
      }
    }
    if (end >= text.size()) break;
    at = end + (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n' ? 2 : 1);
  }
  return lines;
}

std::wstring EndInEllipsis(std::wstring line, int width, const TextMeasure& measure) {
  while (!line.empty() && (IsBlank(line.back()) || measure.Width(line + kEllipsis) > width)) {
    line.pop_back();
    if (!line.empty() && IsHighSurrogate(line.back())) line.pop_back();
  }
  line.push_back(kEllipsis);
  return line;
}

std::wstring FitLine(std::wstring_view text, int width, const TextMeasure& measure) {
  const std::size_t fit = measure.Fit(text, width);
  if (fit >= text.size()) return std::wstring(text);
  return EndInEllipsis(std::wstring(text.substr(0, fit)), width, measure);
}

bool CutLines(std::vector<std::wstring>& lines, std::size_t max_lines, int width,
              const TextMeasure& measure) {
  max_lines = std::max<std::size_t>(max_lines, 1);
  if (lines.size() <= max_lines) return false;
  lines.resize(max_lines);
  lines.back() = EndInEllipsis(std::move(lines.back()), width, measure);
  return true;
}

Arrangement Arrange(const BoxMetrics& metrics, std::wstring_view text, std::size_t button_count,
                    const TextMeasure& measure) {
  const BoxMetrics& m = metrics;
  Arrangement arrangement;
  const int max_client_width = std::max(1, m.work_width - m.frame_width);
  const int max_client_height = std::max(1, m.work_height - m.frame_height);

  // As many buttons to a row as the widest box holds.
  const int count = static_cast<int>(std::clamp<std::size_t>(button_count, 1, kButtons.size()));
  const int row_room = std::max(1, max_client_width - 2 * m.margin);
  const int button_width = std::clamp(m.button_width, 1, row_room);
  const int per_row = std::clamp((row_room + m.gap) / (button_width + m.gap), 1, count);
  const int rows = (count + per_row - 1) / per_row;
  const int buttons_height = rows * m.button_height + (rows - 1) * m.gap;
  const int row_width = per_row * button_width + (per_row - 1) * m.gap;

  const int text_left = m.margin + (m.icon_width > 0 ? m.icon_width + m.margin : 0);
  const int line_width = std::max(
      1, std::min(m.work_width * 2 / 3, max_client_width) - text_left - m.margin - m.slack);
  const int text_room = max_client_height - 3 * m.margin - buttons_height;
  const auto max_lines =
      static_cast<std::size_t>(std::max(1, text_room / std::max(1, m.line_height)));
  std::vector<std::wstring> lines = BreakLines(text, line_width, measure, max_lines + 1);
  arrangement.text_cut = CutLines(lines, max_lines, line_width, measure);
  int widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    widest = std::max(widest, measure.Width(lines[i]));
    if (i > 0) arrangement.text += L'\n';
    arrangement.text += lines[i];
  }
  const int text_height = static_cast<int>(lines.size()) * m.line_height;

  arrangement.client_width = std::min(
      max_client_width, std::max({text_left + widest + m.slack + m.margin, 2 * m.margin + row_width,
                                  m.min_client_width, m.caption_width}));
  const int text_width =
      std::clamp(widest + m.slack, 1, std::max(1, arrangement.client_width - text_left - m.margin));

  // Heights from top to bottom. A work area too low for the box at its usual sizes (a line
  // of text, the icon, the rows of buttons) takes room from the margins, the gaps between
  // rows, the buttons' height and the icon's excess over the text alike, so that every button
  // lies whole inside; the text keeps its lines while there is room for them.
  Vertical v{m.margin, m.gap, m.button_height, std::max(0, m.icon_height - text_height)};
  const int shown_text_height = std::min(text_height, max_client_height);
  const int squeezable = 3 * v.margin + rows * v.button_height + (rows - 1) * v.gap + v.icon_excess;
  const int room = max_client_height - shown_text_height;
  if (squeezable > room) {
    const auto share = [&](int part) {
      return static_cast<int>(static_cast<long long>(part) * room / squeezable);
    };
    v = {share(v.margin), share(v.gap), share(v.button_height), share(v.icon_excess)};
  }
  const int body_height = shown_text_height + v.icon_excess;
  const int rows_height = rows * v.button_height + (rows - 1) * v.gap;
  arrangement.client_height = v.margin + body_height + v.margin + rows_height + v.margin;
  arrangement.width = std::min(arrangement.client_width + m.frame_width, m.work_width);
  arrangement.height = std::min(arrangement.client_height + m.frame_height, m.work_height);

  if (m.icon_width > 0) {
    arrangement.icon = {m.margin, v.margin, m.icon_width, std::min(m.icon_height, body_height)};
  }
  arrangement.text_place = {text_left, v.margin + (body_height - shown_text_height) / 2, text_width,
                            shown_text_height};
  int y = v.margin + body_height + v.margin;
  for (int first = 0; first < count; first += per_row) {
    const int in_row = std::min(per_row, count - first);
    int x = (arrangement.client_width - (in_row * button_width + (in_row - 1) * m.gap)) / 2;
    for (int i = 0; i < in_row; ++i) {
      arrangement.buttons.push_back({x, y, button_width, v.button_height});
      x += button_width + m.gap;
    }
    y += v.button_height + v.gap;
  }
  return arrangement;
}

}  // namespace rt::box
