// The fixture-type library the simulated console knows, read from a small text file:
// one type per line, No|LongName|ShortName|Manufacturer|ManufacturerShort|DMXFootprint|Mode,
// fields kept as written apart from blanks and tabs at their ends (any field but No may be
// empty); blank lines and lines whose first non-blank character is # are skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::console_sim {

struct FixtureType {
  std::int64_t no = 0;
  std::string long_name;
  std::string short_name;
  std::string manufacturer;
  std::string manufacturer_short;
  std::string dmx_footprint;
  std::string mode;
};

// Throws std::runtime_error naming the file and line on a malformed line or a repeated No.
std::vector<FixtureType> load_library(const std::filesystem::path& file);
std::vector<FixtureType> parse_library(std::string_view text, const std::string& source_name);

// Blanks, tabs, CR and LF removed at both ends (the simulator's own ASCII formats only).
std::string_view trim_ascii(std::string_view s);
// An optionally signed run of ASCII digits, blanks allowed around it.
std::optional<std::int64_t> parse_ascii_int(std::string_view s);

}  // namespace plexaro::console_sim
