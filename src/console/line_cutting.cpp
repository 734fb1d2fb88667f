#include "console/line_cutting.h"

#include "text/text.h"

namespace plexaro::console::detail {

namespace {

// Only CR and LF: the console ends its lines with them, and any other separator inside a
// reply is part of a name (a fixture or group name can hold a VT or a U+2028), which cut there
// would read as a row of its own.
bool is_line_break(char32_t c) { return c == U'\n' || c == U'\r'; }

}  // namespace

std::vector<std::u32string_view> cut_lines(std::u32string_view text) {
  std::vector<std::u32string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_line_break(text[i])) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one break: a, CR, LF, b gives the lines a and b, with no empty line between
    // them.
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    ++i;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool skip_white_space(std::u32string_view s, std::size_t& pos) {
  const std::size_t from = pos;
  while (pos < s.size() && text::is_white_space(s[pos])) ++pos;
  return pos > from;
}

std::optional<std::int64_t> read_digits(std::u32string_view s, std::size_t& pos) {
  const text::DigitRun run = text::read_digit_run(s.substr(pos));
  if (run.length == 0 || !run.value) return std::nullopt;
  pos += run.length;
  return run.value;
}

}  // namespace plexaro::console::detail
