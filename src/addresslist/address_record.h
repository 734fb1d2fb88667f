// One fixture of an address list, as both workbook readers produce it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/dmx_address.h"

namespace plexaro::addresslist {

// The channels of one DMX universe: a record's address runs 1..kUniverseChannels.
inline constexpr std::int64_t kUniverseChannels = dmx::kUniverseChannels;

struct AddressRecord {
  std::string fixture_name_raw;
  std::string type_name;
  std::optional<std::int64_t> channel_count;
  std::int64_t fixture_id = 0;
  std::int64_t universe = 0;
  std::int64_t address = 0;
  std::string position;

  bool operator==(const AddressRecord&) const = default;
};

// Type name -> duplicate-ID warning text, in order of first appearance of the types.
using IdWarnings = std::vector<std::pair<std::string, std::string>>;

}  // namespace plexaro::addresslist
