// Readable failure output for fixture-type entries.
#pragma once

#include <ostream>

#include "words/fixture_type_entry.h"

namespace plexaro::console {

inline void PrintTo(const FixtureTypeEntry& e, std::ostream* os) {
  *os << "{" << e.No << ", '" << e.LongName << "', '" << e.ShortName << "', '" << e.Manufacturer
      << "', '" << e.DMXFootprint << "', '" << e.Mode << "'}";
}

}  // namespace plexaro::console
