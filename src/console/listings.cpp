#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/line_cutting.h"
#include "console/listing_table.h"
#include "text/text.h"

namespace plexaro::console {

namespace {

using detail::read_digits;
using detail::skip_white_space;
using detail::TitleLine;
using detail::trim_end;
using detail::trim_view;

// A prefix test only: "Grouping" passes for Group. The callers demand white space at pos next,
// which refuses it; pos is set only on a match.
bool starts_with_word(std::u32string_view line, std::u32string_view word, std::size_t& pos) {
  if (line.substr(0, word.size()) != word) return false;
  pos = word.size();
  return true;
}

// Columns of a listing line are separated by two or more white-space characters; a single one
// belongs to its column.
std::vector<std::u32string_view> split_columns(std::u32string_view rest) {
  std::vector<std::u32string_view> columns;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (!text::is_white_space(rest[i])) {
      ++i;
      continue;
    }
    std::size_t run_end = i;
    while (run_end < rest.size() && text::is_white_space(rest[run_end])) ++run_end;
    // In "ZSpot575 2  102" the single space is passed over with start left in place, so the
    // columns are "ZSpot575 2" and "102".
    if (run_end - i >= 2) {
      columns.push_back(rest.substr(start, i - start));
      start = run_end;
    }
    i = run_end;
  }
  columns.push_back(rest.substr(start));
  return columns;
}

std::string column_text(const std::vector<std::u32string_view>& columns, std::size_t index) {
  if (index >= columns.size()) return {};
  return text::to_utf8(trim_view(columns[index]));
}

// The cell under a title, or the empty text where the title line has no such title.
std::string cell_text(const std::vector<std::u32string_view>& cells, const TitleLine& titles,
                      std::u32string_view title) {
  const auto at = titles.find(title);
  return at ? text::to_utf8(cells[*at]) : std::string();
}

struct ObjectLine {
  std::int64_t number = 0;
  std::u32string_view rest;  // after the white space that follows the number
};

// FixtureType, white space, digits, white space and at least one further character, trailing
// white space removed first.
std::optional<ObjectLine> fixturetype_line(std::u32string_view line) {
  line = trim_end(line);
  std::size_t pos = 0;
  if (!starts_with_word(line, U"FixtureType", pos)) return std::nullopt;
  if (!skip_white_space(line, pos)) return std::nullopt;
  const auto number = read_digits(line, pos);
  if (!number) return std::nullopt;
  if (!skip_white_space(line, pos) || pos >= line.size()) return std::nullopt;
  return ObjectLine{*number, line.substr(pos)};
}

// The reading for a line that no title columns fit. Positions are fixed, so a blank cell melts
// into the white space around it and moves the later values one column forward; that is why the
// titles are tried first.
FixtureTypeEntry fixturetype_by_columns(const ObjectLine& object) {
  // Listing columns: number, long name, short name, manufacturer, manufacturer's short name,
  // footprint, instances, mode, in use.
  const auto columns = split_columns(trim_view(object.rest));
  // Index 0 is skipped, since the number has been read already. A rest of "7  Alpha Spot  AS
  // Maker  MK  20  3  Std  1" gives the LongName Alpha Spot, the DMXFootprint 20 and the Mode Std.
  FixtureTypeEntry entry;
  entry.No = object.number;
  entry.LongName = column_text(columns, 1);
  entry.ShortName = column_text(columns, 2);
  entry.Manufacturer = column_text(columns, 3);
  entry.DMXFootprint = column_text(columns, 5);
  entry.Mode = column_text(columns, 7);
  return entry;
}

// LongName and DMXFootprint are sure to have a title, as the caller demands them of the title
// line; the other texts are empty where their title is missing.
FixtureTypeEntry fixturetype_by_titles(std::int64_t number,
                                       const std::vector<std::u32string_view>& cells,
                                       const TitleLine& titles) {
  FixtureTypeEntry entry;
  entry.No = number;
  entry.LongName = cell_text(cells, titles, U"LongName");
  entry.ShortName = cell_text(cells, titles, U"ShortName");
  entry.Manufacturer = cell_text(cells, titles, U"Manufacturer");
  entry.DMXFootprint = cell_text(cells, titles, U"DMXFootprint");
  entry.Mode = cell_text(cells, titles, U"Mode");
  return entry;
}

// Group, white space, a number, white space, the group number, then white space or the end of
// the line: a group without a name ends right after its number and is still a group.
std::optional<ObjectLine> group_line(std::u32string_view line) {
  std::size_t pos = 0;
  if (!starts_with_word(line, U"Group", pos)) return std::nullopt;
  if (!skip_white_space(line, pos)) return std::nullopt;
  // This first number is read and dropped: "Group 1  5 Front" is group 5, with Front as the rest.
  if (!read_digits(line, pos)) return std::nullopt;
  if (!skip_white_space(line, pos)) return std::nullopt;
  const auto group = read_digits(line, pos);
  if (!group) return std::nullopt;
  if (pos < line.size() && !text::is_white_space(line[pos])) return std::nullopt;
  return ObjectLine{*group, trim_view(line.substr(pos))};
}

// Keeps an empty listing apart from a reply that is no listing: names is empty in both, but
// readable is true only for the first.
struct GroupTable {
  bool readable = false;
  std::map<std::int64_t, std::string> names;
};

GroupTable read_group_table(std::string_view reply) {
  const std::u32string wide = detail::listing_text(reply);
  GroupTable table;
  std::optional<TitleLine> titles;
  bool seen_object = false;
  for (const auto line : detail::cut_lines(wide)) {
    const auto object = group_line(line);
    if (!object) {
      if (detail::is_no_objects_line(line)) table.readable = true;
      if (!seen_object) {
        if (auto found = detail::read_title_line(line, {U"No.", U"Name"})) titles = found;
      }
      continue;
    }
    seen_object = true;
    table.readable = true;
    // Starts as everything after the number and is replaced by the Name cell when the line follows
    // the titles; a blank cell then gives an empty name.
    std::string name = text::to_utf8(object->rest);
    if (titles) {
      if (const auto cells = detail::cut_at_titles(line, *titles))
        name = cell_text(*cells, *titles, U"Name");
    }
    // emplace leaves an existing number alone, so the first name listed for a group stays.
    table.names.emplace(object->number, std::move(name));
  }
  // A title line with no groups under it is still a group listing.
  if (titles) table.readable = true;
  return table;
}

// One listing conversation: login, the command, its pause and read, then close before the
// reply is looked at. An unreadable reply is no empty listing.
template <typename Read>
auto read_listing(const std::string& host, std::int64_t port, const std::string& username,
                  const std::string& password, double time_scale, std::string_view command,
                  Read read, const char* unreadable_message) {
  auto conn = ma2_connect_and_login(host, port, username, password, time_scale);
  const ListingReply reply = list_step(
      conn, command, pacing::kList, [&](std::string_view text) { return read(text).has_value(); });
  conn.close();
  auto listed = read(reply.text);
  if (!reply.whole || !listed) throw ListingUnreadableError(unreadable_message);
  return std::move(*listed);
}

}  // namespace

std::vector<FixtureTypeEntry> parse_fixturetype_text(std::string_view reply) {
  return read_fixturetype_listing(reply).value_or(std::vector<FixtureTypeEntry>{});
}

std::optional<std::vector<FixtureTypeEntry>> read_fixturetype_listing(std::string_view reply) {
  const std::u32string wide = detail::listing_text(reply);
  std::vector<FixtureTypeEntry> entries;
  std::optional<TitleLine> titles;
  bool seen_object = false;
  bool nothing_found = false;
  for (const auto line : detail::cut_lines(wide)) {
    const auto object = fixturetype_line(line);
    if (!object) {
      if (detail::is_no_objects_line(line)) nothing_found = true;
      if (!seen_object) {
        if (auto found = detail::read_title_line(line, {U"LongName", U"DMXFootprint"}))
          titles = found;
      }
      continue;
    }
    seen_object = true;
    std::optional<std::vector<std::u32string_view>> cells;
    if (titles) cells = detail::cut_at_titles(line, *titles);
    entries.push_back(cells ? fixturetype_by_titles(object->number, *cells, *titles)
                            : fixturetype_by_columns(*object));
  }
  if (!titles && !seen_object && !nothing_found) return std::nullopt;
  return entries;
}

// A reply that is no group listing gives an empty set, as an empty listing does;
// parse_group_listing tells the two apart.
std::set<std::int64_t> parse_group_numbers(std::string_view reply) {
  std::set<std::int64_t> used;
  for (const auto& [number, name] : read_group_table(reply).names) used.insert(number);
  return used;
}

std::optional<std::map<std::int64_t, std::string>> parse_group_listing(std::string_view reply) {
  GroupTable table = read_group_table(reply);
  if (!table.readable) return std::nullopt;
  // names is a member, not a local variable, so without the move the map would be copied.
  return std::move(table.names);
}

std::vector<FixtureTypeEntry> fetch_ma_fixturetypes(const std::string& host, std::int64_t port,
                                                    const std::string& username,
                                                    const std::string& password,
                                                    double time_scale) {
  return read_listing(host, port, username, password, time_scale, "List FixtureType",
                      read_fixturetype_listing, kListingUnreadableMessage);
}

std::set<std::int64_t> fetch_used_group_numbers(const std::string& host, std::int64_t port,
                                                const std::string& username,
                                                const std::string& password, double time_scale) {
  const auto groups = read_listing(host, port, username, password, time_scale, "List Group",
                                   parse_group_listing, kUsedGroupsUnreadableMessage);
  std::set<std::int64_t> used;
  for (const auto& [number, name] : groups) used.insert(number);
  return used;
}

PatchListings fetch_patch_listings(const std::string& host, std::int64_t port,
                                   const std::string& username, const std::string& password,
                                   double time_scale) {
  auto conn = ma2_connect_and_login(host, port, username, password, time_scale);
  const ListingReply fixtures =
      list_step(conn, "List Fixture", pacing::kList,
                [](std::string_view text) { return parse_fixture_listing(text).has_value(); });
  const ListingReply types =
      list_step(conn, "List FixtureType", pacing::kList,
                [](std::string_view text) { return read_fixturetype_listing(text).has_value(); });
  conn.close();
  // Half a patch compared as the whole would make the rest of the console's fixtures look free;
  // without its types every console fixture would count one channel and look smaller.
  if (!fixtures.whole || !types.whole) throw ListingUnreadableError(kListingUnreadableMessage);
  auto listed = parse_fixture_listing(fixtures.text);
  auto listed_types = read_fixturetype_listing(types.text);
  if (!listed || !listed_types) throw ListingUnreadableError(kListingUnreadableMessage);
  return {std::move(*listed), std::move(*listed_types)};
}

}  // namespace plexaro::console
