#include "runs/console_patch.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "console/console.h"

namespace plexaro::runs {

patch::ConsolePatch console_patch_from_listings(
    const std::vector<console::FixtureListEntry>& fixtures,
    std::vector<console::FixtureTypeEntry> types) {
  patch::ConsolePatch result;
  result.fixtures.reserve(fixtures.size());
  for (const console::FixtureListEntry& entry : fixtures) {
    result.fixtures.push_back({entry.number, entry.name, entry.fixture_id, entry.fixture_type,
                               entry.type_no, entry.universe, entry.address});
  }
  result.types = std::move(types);
  return result;
}

patch::ConsolePatch console_patch_from_replies(std::string_view fixture_reply,
                                               std::optional<std::string_view> types_reply) {
  const auto listed = console::parse_fixture_listing(fixture_reply);
  if (!listed) throw console::ListingUnreadableError(console::kListingUnreadableMessage);
  std::vector<console::FixtureTypeEntry> types;
  if (types_reply) {
    // Without its types every console fixture would count one channel and look smaller.
    auto read = console::read_fixturetype_listing(*types_reply);
    if (!read) throw console::ListingUnreadableError(console::kListingUnreadableMessage);
    types = std::move(*read);
  }
  return console_patch_from_listings(*listed, std::move(types));
}

patch::ConsolePatch fetch_console_patch(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale) {
  console::PatchListings listings =
      console::fetch_patch_listings(host, port, username, password, time_scale);
  return console_patch_from_listings(listings.fixtures, std::move(listings.types));
}

}  // namespace plexaro::runs
