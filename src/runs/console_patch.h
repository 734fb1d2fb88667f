// What the console already holds, for the patch check: its fixtures and its fixture types, in
// one conversation of their own, so that a console fixture's footprint comes from its type.
//
// Thread rules: fetch_console_patch blocks for its pauses and waits and must run on a thread of
// its own, never the UI thread; console_patch_from_replies is pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "patch/preflight.h"

namespace plexaro::runs {

// The fixtures and fixture types the console listed, as the check takes them.
patch::ConsolePatch console_patch_from_listings(
    const std::vector<console::FixtureListEntry>& fixtures,
    std::vector<console::FixtureTypeEntry> types);

// The replies of "List Fixture" and "List FixtureType" as the check takes them. Without the
// types every console fixture counts one channel. Throws console::ListingUnreadableError where
// a reply is no listing.
patch::ConsolePatch console_patch_from_replies(std::string_view fixture_reply,
                                               std::optional<std::string_view> types_reply);

// The listings of console::fetch_patch_listings as the check takes them, with its errors:
// MA2ConnectionError where the console cannot be reached; console::ConsoleReplyError where it
// cuts a listing off; console::ListingUnreadableError where a reply is no listing or did not
// end with the console's prompt.
patch::ConsolePatch fetch_console_patch(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale = 1.0);

}  // namespace plexaro::runs
