#include <array>
#include <string>

#include "console/console.h"
#include "console/line_cutting.h"
#include "text/text.h"

namespace plexaro::console {

namespace {

using detail::read_digits;
using detail::skip_white_space;

bool starts_with_word(std::u32string_view line, std::u32string_view word, std::size_t& pos) {
  if (line.substr(0, word.size()) != word) return false;
  pos = word.size();
  return true;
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

std::optional<FixtureTypeEntry> parse_fixturetype_line(std::u32string_view line) {
  line = trim_end(line);
  std::size_t pos = 0;
  if (!starts_with_word(line, U"FixtureType", pos)) return std::nullopt;
  if (!skip_white_space(line, pos)) return std::nullopt;
  const auto number = read_digits(line, pos);
  if (!number) return std::nullopt;
  if (!skip_white_space(line, pos) || pos >= line.size()) return std::nullopt;

  // Listing columns: number, long name, short name, manufacturer, manufacturer's short name,
  // footprint, instances, mode, in use.
  const auto columns = split_columns(trim_view(line.substr(pos)));
  FixtureTypeEntry entry;
  entry.No = *number;
  entry.LongName = column_text(columns, 1);
  entry.ShortName = column_text(columns, 2);
  entry.Manufacturer = column_text(columns, 3);
  entry.DMXFootprint = column_text(columns, 5);
  entry.Mode = column_text(columns, 7);
  return entry;
}

std::optional<std::int64_t> parse_group_line(std::u32string_view line) {
  std::size_t pos = 0;
  if (!starts_with_word(line, U"Group", pos)) return std::nullopt;
  if (!skip_white_space(line, pos)) return std::nullopt;
  if (!read_digits(line, pos)) return std::nullopt;
  if (!skip_white_space(line, pos)) return std::nullopt;
  const auto group = read_digits(line, pos);
  if (!group) return std::nullopt;
  // A number that ends the line may be cut short: only one followed by white space counts.
  if (pos >= line.size() || !text::is_white_space(line[pos])) return std::nullopt;
  return group;
}

// One listing conversation: login, the command, its pause and read, then close before the
// reply is looked at.
std::string read_listing(const std::string& host, std::int64_t port, const std::string& username,
                         const std::string& password, double time_scale, std::string_view command) {
  auto conn = ma2_connect_and_login(host, port, username, password, time_scale);
  send_line(conn, command);
  pause(conn, pacing::kListPause);
  std::string reply = recv_all(conn, pacing::kListWait);
  conn.close();
  return reply;
}

}  // namespace

std::vector<FixtureTypeEntry> parse_fixturetype_text(std::string_view reply) {
  const std::u32string wide = text::to_u32(reply);
  std::vector<FixtureTypeEntry> entries;
  for (const auto line : detail::cut_lines(wide)) {
    if (auto entry = parse_fixturetype_line(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::set<std::int64_t> parse_group_numbers(std::string_view reply) {
  const std::u32string wide = text::to_u32(reply);
  std::set<std::int64_t> used;
  for (const auto line : detail::cut_lines(wide)) {
    if (const auto group = parse_group_line(line)) used.insert(*group);
  }
  return used;
}

std::vector<FixtureTypeEntry> fetch_ma_fixturetypes(const std::string& host, std::int64_t port,
                                                    const std::string& username,
                                                    const std::string& password,
                                                    double time_scale) {
  return parse_fixturetype_text(
      read_listing(host, port, username, password, time_scale, "List FixtureType"));
}

std::set<std::int64_t> fetch_used_group_numbers(const std::string& host, std::int64_t port,
                                                const std::string& username,
                                                const std::string& password, double time_scale) {
  return parse_group_numbers(
      read_listing(host, port, username, password, time_scale, "List Group"));
}

}  // namespace plexaro::console
