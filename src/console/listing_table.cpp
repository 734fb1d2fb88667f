/*
 * Gives the listing parsers their columns: a title line is split into words with their starting
 * positions, and object lines are cut at those positions. Titles and cells are views into the line
 * they were read from, so the caller must keep the reply's text alive while using them.
 */
#include "console/listing_table.h"

#include "text/text.h"

namespace plexaro::console::detail {

std::u32string listing_text(std::string_view reply) {
  return text::to_u32(text::strip_terminal_sequences(reply));
}

std::u32string_view trim_end(std::u32string_view s) {
  while (!s.empty() && text::is_white_space(s.back())) s.remove_suffix(1);
  return s;
}

std::u32string_view trim_view(std::u32string_view s) {
  s = trim_end(s);
  while (!s.empty() && text::is_white_space(s.front())) s.remove_prefix(1);
  return s;
}

std::optional<std::size_t> TitleLine::find(std::u32string_view title) const {
  // The first match wins where a title occurs twice.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (titles[i].text == title) return i;
  }
  return std::nullopt;
}

std::optional<TitleLine> read_title_line(std::u32string_view line,
                                         const std::vector<std::u32string_view>& required) {
  TitleLine result;
  std::size_t i = 0;
  while (i < line.size()) {
    if (text::is_white_space(line[i])) {
      ++i;
      continue;
    }
    // Counted from the start of the line, leading white space included, because object lines are
    // cut at the same count.
    const std::size_t start = i;
    while (i < line.size() && !text::is_white_space(line[i])) ++i;
    result.titles.push_back({line.substr(start, i - start), start});
  }
  for (const auto title : required) {
    if (!result.find(title)) return std::nullopt;
  }
  return result;
}

std::optional<std::vector<std::u32string_view>> cut_at_titles(std::u32string_view line,
                                                              const TitleLine& titles) {
  std::vector<std::u32string_view> cells;
  cells.reserve(titles.titles.size());
  for (std::size_t t = 0; t < titles.titles.size(); ++t) {
    const std::size_t from = titles.titles[t].column;
    if (from >= line.size()) {
      cells.emplace_back();
      continue;
    }
    // With titles at columns 0 and 6, "Spot  Std" gives Spot and Std, while "Spotlight" is refused
    // because the character at 5 is not white space.
    if (from > 0 && !text::is_white_space(line[from - 1])) return std::nullopt;
    // The last cell runs to the end of the line.
    const std::size_t to =
        t + 1 < titles.titles.size() ? titles.titles[t + 1].column : std::u32string_view::npos;
    cells.push_back(trim_view(line.substr(from, to == std::u32string_view::npos ? to : to - from)));
  }
  return cells;
}

bool is_no_objects_line(std::u32string_view line) {
  return trim_view(line) == U"WARNING, NO OBJECTS FOUND FOR LIST";
}

}  // namespace plexaro::console::detail
