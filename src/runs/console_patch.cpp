#include "runs/console_patch.h"

#include <stdexcept>
#include <utility>

#include "console/console.h"

namespace plexaro::runs {

patch::ConsolePatch console_patch_from_replies(std::string_view fixture_reply,
                                               std::optional<std::string_view> types_reply) {
  const auto listed = console::parse_fixture_listing(fixture_reply);
  if (!listed) throw console::ListingUnreadableError(console::kListingUnreadableMessage);
  patch::ConsolePatch result;
  result.fixtures.reserve(listed->size());
  for (const console::FixtureListEntry& entry : *listed) {
    result.fixtures.push_back({entry.number, entry.name, entry.fixture_id, entry.fixture_type,
                               entry.type_no, entry.universe, entry.address});
  }
  if (types_reply) {
    // Without its types every console fixture would count one channel and look smaller.
    auto types = console::read_fixturetype_listing(*types_reply);
    if (!types) throw console::ListingUnreadableError(console::kListingUnreadableMessage);
    result.types = std::move(*types);
  }
  return result;
}

patch::ConsolePatch fetch_console_patch(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale) {
  const console::PatchListings listings =
      console::fetch_patch_listings(host, port, username, password, time_scale);
  return console_patch_from_replies(listings.fixtures, listings.types);
}

}  // namespace plexaro::runs
