/*
 * Parses the fixture reply and, where given, the types reply, then joins them into one console
 * patch; either reply being no listing throws the same error with the same message.
 */
#include "cli/saved_replies.h"

#include <utility>
#include <vector>

#include "console/console.h"
#include "patch/console_check.h"

namespace plexaro::cli {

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
  // With no types reply the list passed here is empty.
  return patch::console_patch_from_listings(*listed, std::move(types));
}

}  // namespace plexaro::cli
