/*
 * Reads the fixture-type list from a text and gives back one entry per data line, in file order.
 * load_library fetches the whole file and hands it to parse_library, which cuts lines and fields
 * as views and copies them into strings at the end. The first bad line stops the reading with an
 * exception, so a caller gets a complete list or none.
 */
#include "library.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"

namespace plexaro::console_sim {

std::string_view trim_ascii(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::int64_t> parse_ascii_int(std::string_view s) {
  s = trim_ascii(s);
  // from_chars takes a minus sign but no plus, so the plus is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The number must reach the end of the text: 12a stops early and is refused, as is a value
  // beyond 64 bits.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

std::vector<FixtureType> parse_library(std::string_view text, const std::string& source_name) {
  std::vector<FixtureType> types;
  std::set<std::int64_t> seen;
  int line_no = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counts skipped lines too, so that the number in an error matches the file.
    ++line_no;
    const std::string_view content = trim_ascii(line);
    if (content.empty() || content.front() == '#') continue;

    std::vector<std::string_view> fields;
    std::string_view rest = content;
    for (;;) {
      const auto bar = rest.find('|');
      // The part after the last bar is added even when empty, so six bars always make seven
      // fields.
      fields.push_back(trim_ascii(rest.substr(0, bar)));
      if (bar == std::string_view::npos) break;
      rest = rest.substr(bar + 1);
    }
    // Throws and does not return, which is why the code below may use all seven fields and *no
    // without further checks.
    auto fail = [&](const std::string& why) {
      throw std::runtime_error(source_name + ":" + std::to_string(line_no) + ": " + why);
    };
    if (fields.size() != 7)
      fail("expected 7 fields separated by |, found " + std::to_string(fields.size()));
    const auto no = parse_ascii_int(fields[0]);
    if (!no || *no < 1) fail("the No field must be a whole number from 1");
    if (!seen.insert(*no).second) fail("No " + std::to_string(*no) + " appears twice");
    types.push_back(FixtureType{*no, std::string(fields[1]), std::string(fields[2]),
                                std::string(fields[3]), std::string(fields[4]),
                                std::string(fields[5]), std::string(fields[6])});
  }
  return types;
}

std::vector<FixtureType> load_library(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read the library " + plexaro::platform::utf8_from_path(file));
  std::ostringstream content;
  content << in.rdbuf();
  // The temporary string lives until parse_library returns, and the result holds copies, so no
  // view outlasts it.
  return parse_library(content.str(), plexaro::platform::utf8_from_path(file));
}

}  // namespace plexaro::console_sim
