// What the console already holds, for the patch check: its fixtures and its fixture types, in
// one conversation of their own, so that a console fixture's footprint comes from its type.
//
// Thread rules: fetch_console_patch blocks for its pauses and waits and must run on a thread of
// its own, never the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "patch/preflight.h"

namespace plexaro::runs {

// The listings of console::fetch_patch_listings as the check takes them, with its errors:
// MA2ConnectionError where the console cannot be reached; console::ConsoleReplyError where it
// cuts a listing off; console::ListingUnreadableError where a reply is no listing or did not
// end with the console's prompt.
patch::ConsolePatch fetch_console_patch(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale = 1.0);

}  // namespace plexaro::runs
