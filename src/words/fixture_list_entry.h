// One fixture as the console lists it. A header of its own, like the fixture-type entry, so that
// the read-back checks can take the listed fixtures without the conversations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plexaro::console {

// One fixture as the reply of "List Fixture" shows it. The console prints a table with a
// title line:
//   Fixture 102 ZSpot575 2  102           3 Zeta Spot 575 Std     1.017  No  ...
//   (number)   (Name)      (FixId)(ChaId) (FixtureType)           (Patch)
struct FixtureListEntry {
  std::int64_t number = 0;                 // the number after the word Fixture on its line
  std::string name;                        // Name, the fixture's name on the console
  std::optional<std::int64_t> fixture_id;  // FixId: the fixture ID; none where the cell is blank
  std::optional<std::int64_t> channel_id;  // ChaId: the channel ID; none where blank
  std::string fixture_type;                // FixtureType as listed: "<No> <LongName> <Mode>"
  std::optional<std::int64_t> type_no;     // the fixture type's No, the number that opens it
  std::string patch;                       // Patch as listed, "1.017"; empty: not patched
  // The patch read as universe.address: the DMX universe and the address within it (1.017 is
  // universe 1, address 17). Both set or neither (not patched, or a patch text of another form).
  std::optional<std::int64_t> universe;
  std::optional<std::int64_t> address;

  bool operator==(const FixtureListEntry&) const = default;
};

}  // namespace plexaro::console
