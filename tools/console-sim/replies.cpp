#include "replies.h"

#include <algorithm>

namespace plexaro::console_sim::replies {

namespace {

constexpr std::string_view crlf = "\r\n";

// Code points, not bytes, so that columns of Japanese names line up as a console pads them.
std::size_t width(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Columns padded to a common width with at least two blanks between neighbours. An empty cell
// becomes blanks only, which is what a console listing does with a field that is not set.
std::string aligned(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] - width(row[i]) + 2, ' ');
    }
    out += line;
    out += crlf;
  }
  return out;
}

}  // namespace

std::string prompt(std::string_view folder_name) {
  return "\x1b[1;36m[" + std::string(folder_name) + "]>" + std::string(erase_line);
}

std::string greeting() {
  std::string out;
  out += "\x1b[0m";
  out += crlf;
  out += "\x1b[1;33mconsole-sim \xE2\x80\x94 Telnet command line of a simulated console\x1b[0m";
  out += crlf;
  out += "Telnet: Login Enabled";
  out += crlf;
  out += "\x1b[33mPlease log in: Login <user> <password>\x1b[0m";
  out += crlf;
  out += crlf;
  return out;
}

std::string echo(std::string_view line) {
  return "\x1b[0m" + std::string(line) + std::string(crlf);
}

std::string error_line(int number, std::string_view text) {
  return "\x1b[1;31mError #" + std::to_string(number) + ": " + std::string(text) + "\x1b[0m" +
         std::string(crlf);
}

std::string info_line(std::string_view text) {
  return "\x1b[32m" + std::string(text) + "\x1b[0m" + std::string(crlf);
}

std::string fixture_type_listing(const std::vector<FixtureType>& types,
                                 const std::map<std::int64_t, int>& instances) {
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"FixtureType", "No", "LongName", "ShortName", "Manufacturer", "MfrShort",
                  "DMXFootprint", "Instances", "Mode", "Used"});
  for (const auto& t : types) {
    const auto found = instances.find(t.no);
    const int count = found == instances.end() ? 0 : found->second;
    rows.push_back({"FixtureType " + std::to_string(t.no), std::to_string(t.no), t.long_name,
                    t.short_name, t.manufacturer, t.manufacturer_short, t.dmx_footprint,
                    std::to_string(count), t.mode, count > 0 ? "Yes" : "No"});
  }
  return info_line("Fixture types of the show: " + std::to_string(types.size())) + aligned(rows);
}

std::string group_listing(const std::vector<Group>& groups) {
  std::string out = "\x1b[32mGroup  No  Name\x1b[0m";
  out += crlf;
  int index = 0;
  for (const auto& g : groups) {
    out += "Group " + std::to_string(++index) + " " + std::to_string(g.number) + " " + g.name;
    out += crlf;
  }
  return out;
}

std::string drive_listing(const std::vector<Drive>& drives, int selected) {
  std::string out = "\x1b[32mDrive  Name  Path\x1b[0m";
  out += crlf;
  for (const auto& d : drives) {
    out += std::to_string(d.number) + "  name='" + d.name + "' path='" + d.shows.generic_string() +
           "'";
    if (d.number == selected) out += "  (selected)";
    out += crlf;
  }
  return out;
}

std::string flood(std::size_t bytes) {
  std::string out;
  out.reserve(bytes);
  for (std::size_t n = 1; out.size() < bytes; ++n) {
    out += "Flood " + std::to_string(n) +
           " ................................................................";
    out += crlf;
  }
  out.resize(bytes);
  return out;
}

}  // namespace plexaro::console_sim::replies
