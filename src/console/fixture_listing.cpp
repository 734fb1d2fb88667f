#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_cutting.h"
#include "console/listing_table.h"
#include "text/text.h"
#include "words/dmx_address.h"

namespace plexaro::console {

namespace {

using detail::read_digits;
using detail::skip_white_space;
using detail::TitleLine;

// Fixture, white space, the number, then white space or the end of the line.
std::optional<std::int64_t> fixture_line_number(std::u32string_view line) {
  constexpr std::u32string_view word = U"Fixture";
  if (line.substr(0, word.size()) != word) return std::nullopt;
  std::size_t pos = word.size();
  // A "FixtureType 5" line also passes the prefix test above; the white space demanded here is
  // what refuses it.
  if (!skip_white_space(line, pos)) return std::nullopt;
  const auto number = read_digits(line, pos);
  if (!number) return std::nullopt;
  if (pos < line.size() && !text::is_white_space(line[pos])) return std::nullopt;
  return number;
}

// A whole cell of decimal digits; none for a blank cell or anything else.
std::optional<std::int64_t> number_cell(std::u32string_view cell) {
  std::size_t pos = 0;
  const auto number = read_digits(cell, pos);
  if (!number || pos != cell.size()) return std::nullopt;
  return number;
}

// The fixture type's No: the number that opens "<No> <name> <mode>".
std::optional<std::int64_t> leading_number(std::u32string_view cell) {
  std::size_t pos = 0;
  const auto number = read_digits(cell, pos);
  if (!number || (pos < cell.size() && !text::is_white_space(cell[pos]))) return std::nullopt;
  return number;
}

void read_patch(std::u32string_view cell, FixtureListEntry& entry) {
  const auto patch = dmx::parse_notation(cell);
  if (!patch) return;
  entry.universe = patch->universe;
  entry.address = patch->address;
}

// cells holds one cell per title in the same order, so a title's position is also a valid cell
// index. Name and ChaId are not required of a title line; where one is missing, its cell is empty.
std::u32string_view cell_at(const std::vector<std::u32string_view>& cells, const TitleLine& titles,
                            std::u32string_view title) {
  const auto at = titles.find(title);
  return at ? cells[*at] : std::u32string_view();
}

}  // namespace

std::optional<std::vector<FixtureListEntry>> parse_fixture_listing(std::string_view reply) {
  // Lines, titles and cells are views into this text, so it must stay unchanged until the entries
  // have taken their copies.
  const std::u32string wide = detail::listing_text(reply);
  std::optional<TitleLine> titles;
  bool readable = false;
  std::vector<FixtureListEntry> entries;
  for (const auto line : detail::cut_lines(wide)) {
    const auto number = fixture_line_number(line);
    if (!number) {
      if (detail::is_no_objects_line(line)) readable = true;
      if (entries.empty()) {
        if (auto found = detail::read_title_line(line, {U"FixId", U"FixtureType", U"Patch"})) {
          titles = found;
          readable = true;
        }
      }
      continue;
    }
    // Without its title line a fixture line cannot be told apart into cells: blank cells
    // (ChaId, Patch) would move every later value.
    if (!titles) continue;
    const auto cells = detail::cut_at_titles(line, *titles);
    if (!cells) continue;
    FixtureListEntry entry;
    entry.number = *number;
    entry.name = text::to_utf8(cell_at(*cells, *titles, U"Name"));
    entry.fixture_id = number_cell(cell_at(*cells, *titles, U"FixId"));
    entry.channel_id = number_cell(cell_at(*cells, *titles, U"ChaId"));
    const auto type = cell_at(*cells, *titles, U"FixtureType");
    entry.fixture_type = text::to_utf8(type);
    entry.type_no = leading_number(type);
    const auto patch = cell_at(*cells, *titles, U"Patch");
    entry.patch = text::to_utf8(patch);
    read_patch(patch, entry);
    entries.push_back(std::move(entry));
  }
  if (!readable) return std::nullopt;
  return entries;
}

}  // namespace plexaro::console
