// Saved console replies, read as the conversations read them, for the commands that check
// against what a console held.
#pragma once

#include <optional>
#include <string_view>

#include "patch/preflight.h"

namespace plexaro::cli {

// The replies of "List Fixture" and "List FixtureType" as the patch check takes them. Without
// the types every console fixture counts one channel. Throws console::ListingUnreadableError
// where a reply is no listing.
patch::ConsolePatch console_patch_from_replies(std::string_view fixture_reply,
                                               std::optional<std::string_view> types_reply);

}  // namespace plexaro::cli
