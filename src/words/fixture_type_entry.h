// One fixture type as the console lists it. Field names keep the console's own column names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace plexaro::console {

struct FixtureTypeEntry {
  std::int64_t No = 0;
  std::string LongName;
  std::string ShortName;
  std::string Manufacturer;
  std::string DMXFootprint;  // a text as listed: may be empty or hold other than digits
  std::string Mode;

  bool operator==(const FixtureTypeEntry&) const = default;
};

// Workbook fixture-type name -> the console fixture type chosen for it.
using TypeMatches = std::map<std::string, FixtureTypeEntry>;

}  // namespace plexaro::console
