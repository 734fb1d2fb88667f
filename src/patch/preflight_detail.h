// The pieces of the patch check that its two source files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "patch/preflight.h"

namespace plexaro::patch::detail {

// Sets footprint (a zero or negative count takes no channel) and last, clamped at the ends of
// the integer range.
void set_footprint(FixtureSpan& span, std::int64_t count);

// Appends the summary and the shared channels of one universe, from the spans of members, to
// report.universes and report.shared_channels.
void add_universe(PreflightReport& report, std::int64_t universe,
                  const std::vector<std::size_t>& members);

// Appends the console-only fixtures to report.spans, their findings to out, sets
// report.console and recomputes report.universes over every span.
void add_console_patch(PreflightReport& report, const ConsolePatch& console_patch,
                       const console::TypeMatches& type_matches, const PreflightOptions& options,
                       std::vector<Finding>& out);

}  // namespace plexaro::patch::detail
