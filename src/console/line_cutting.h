// Internal: the console's replies cut into lines, and the small scanning steps the parsers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace plexaro::console::detail {

// Cuts at CR LF, LF and CR only. No line keeps its break; a break at the very end does not
// start a further, empty line.
std::vector<std::u32string_view> cut_lines(std::u32string_view text);

// Moves pos past a run of white space; false when there was none.
bool skip_white_space(std::u32string_view s, std::size_t& pos);
// Reads a run of decimal digits (any script) at pos. nullopt when there is none or the value
// does not fit 64 bits; pos then stays where it was.
std::optional<std::int64_t> read_digits(std::u32string_view s, std::size_t& pos);

}  // namespace plexaro::console::detail
