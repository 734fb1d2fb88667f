// Internal: the console's listings as tables. A listing may carry a title line; the console
// prints every value at the column of its title, so a line is cut at those columns and a blank
// cell stays blank instead of pulling the later values one column to the left.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::console::detail {

// The reply as code points, the terminal's control sequences taken out first so that columns
// are counted in the characters a reader of the console sees.
std::u32string listing_text(std::string_view reply);

// The title line of a listing: each title (a run of non-white characters) with the column,
// counted in characters, where it starts.
struct TitleLine {
  struct Title {
    std::u32string_view text;
    std::size_t column = 0;
  };
  std::vector<Title> titles;

  // The position of the title in `titles`, if the line holds it.
  std::optional<std::size_t> find(std::u32string_view title) const;
};

// The line as a title line when it holds every one of `required` as a title.
std::optional<TitleLine> read_title_line(std::u32string_view line,
                                         const std::vector<std::u32string_view>& required);

// The line cut at the title columns: one trimmed cell per title (empty where the line ends
// before it). nullopt when a cut would fall inside a word, that is, when the character before a
// title's column is not white space: then the line does not follow the title line.
std::optional<std::vector<std::u32string_view>> cut_at_titles(std::u32string_view line,
                                                              const TitleLine& titles);

// "WARNING, NO OBJECTS FOUND FOR LIST": the console's whole reply to a listing of nothing.
bool is_no_objects_line(std::u32string_view line);

std::u32string_view trim_view(std::u32string_view s);
std::u32string_view trim_end(std::u32string_view s);

}  // namespace plexaro::console::detail
