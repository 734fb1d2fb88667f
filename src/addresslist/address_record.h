// One fixture of an address list, as both workbook readers produce it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "words/dmx_address.h"
#include "words/type_groups.h"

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

// The records of one type name; members index into the records, in list order.
using TypeGroup = words::TypeGroup;

// The types of records in the order of their first appearance, each with its records: the
// order in which the counts, the result table, the renumbering and the groups list the types.
std::vector<TypeGroup> group_by_type(const std::vector<AddressRecord>& records);

}  // namespace plexaro::addresslist
