// The patch check: what would go wrong on the console if these records were imported as they
// stand. Channel clashes, addresses outside a universe, footprints running past channel 512,
// repeated fixture IDs and unmatched types, plus how full each universe is.
// check_patch is pure and keeps no state; any thread may call it on its own copy of the data.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addresslist/address_record.h"
#include "words/dmx_address.h"
#include "words/fixture_list_entry.h"
#include "words/fixture_type_entry.h"

namespace plexaro::patch {

inline constexpr std::int64_t kMaxUniverse = dmx::kMaxUniverse;

enum class Severity { Error, Warning };

enum class FindingKind {
  Overlap,            // two fixtures share channels (error)
  UniverseBelowOne,   // universe 0 or negative (error)
  UniverseAbove256,   // universe past the console's largest (error)
  AddressOutOfRange,  // start address outside 1..512 (error)
  SpanPast512,        // the footprint runs past channel 512 (error)
  DuplicateId,        // one fixture ID carried by several fixtures (warning)
  UnmatchedType,      // a type with no console fixture type (warning)
  NoMatching,         // no matching was done at all: said once instead of once per type
  OverlapsCut,        // more overlapping pairs than are listed one by one (error)
  ConsoleOverlap,     // shares channels with a fixture the console holds and the workbook lacks
  ConsoleIdTaken,     // the console holds the fixture ID with another type or address (warning)
  FootprintAboveUniverse,  // a matched type whose DMXFootprint exceeds 512 channels (error)
  ConsoleOverlapsCut,      // more pairs with console fixtures than are listed one by one (error)
};

// Where a fixture's footprint came from.
enum class FootprintSource {
  Match,         // whole-number reading of the matched entry's DMXFootprint
  ChannelCount,  // the record's channel count (no match, or a footprint that is no number)
  Fallback,      // neither: one channel
};

// One fixture's place in its universe. footprint is never negative (a zero or negative count
// takes no channel); last = address + footprint - 1, so last < address for an empty span.
struct FixtureSpan {
  std::size_t record_index = 0;  // position in the records as given (console-only: in the listing)
  std::size_t type_index = 0;    // the type's position in order of first appearance
  std::string name;              // fixture_name_raw
  std::string type_name;
  std::int64_t fixture_id = 0;
  std::int64_t universe = 0;
  std::int64_t address = 0;
  std::int64_t footprint = 1;
  FootprintSource source = FootprintSource::Fallback;
  std::int64_t last = 0;
  // A fixture that the console holds and the workbook lacks (by fixture ID): drawn on the map
  // and named in findings, but never checked itself.
  bool console_only = false;

  bool empty() const { return footprint == 0; }
};

struct Finding {
  Severity severity = Severity::Error;
  FindingKind kind = FindingKind::Overlap;
  std::vector<std::size_t> fixtures;  // indexes into PreflightReport::spans
  // The channels that an overlap shares, within the universe of its fixtures.
  std::optional<std::int64_t> shared_first;
  std::optional<std::int64_t> shared_last;
  std::string type_name;  // for UnmatchedType and DuplicateId
  std::string message;    // Japanese, names every fixture as 'name' (ID n, 2.001)
};

// Channels 1..512 of one universe that carries at least one fixture.
struct UniverseSummary {
  std::int64_t universe = 0;
  std::int64_t fixtures = 0;  // the workbook's
  std::int64_t used = 0;      // channels 1..512 covered by at least one span
  std::int64_t free = 0;      // 512 - used
  std::int64_t largest_free_run = 0;
  std::int64_t shared = 0;            // channels covered by two or more spans
  std::int64_t console_fixtures = 0;  // console-only fixtures, where the console was asked

  bool operator==(const UniverseSummary&) const = default;
};

// Channels 1..512 of one universe covered by two or more spans (bit channel - 1). Counted once,
// by the check beside the universe's summary, and painted red by the map.
using SharedChannels = std::bitset<addresslist::kUniverseChannels>;

// One fixture as the console lists it: the check reads its number, name, fixture ID, type and
// patch.
using ConsoleFixture = console::FixtureListEntry;

// What the console holds: its fixtures and its fixture types (the footprints come from the
// type's DMXFootprint, else 1 channel).
struct ConsolePatch {
  std::vector<ConsoleFixture> fixtures;
  std::vector<console::FixtureTypeEntry> types;
};

// How the workbook stands against the console.
struct ConsoleSummary {
  std::size_t listed = 0;        // fixtures the console lists
  std::size_t console_only = 0;  // of those, not in the workbook (by fixture ID)
  std::size_t as_they_are = 0;   // workbook fixtures the console holds with their type and address
  std::size_t workbook = 0;      // workbook fixtures checked

  bool operator==(const ConsoleSummary&) const = default;
};

struct PreflightReport {
  // One per record, in record order; then, where the console was asked, the console-only
  // fixtures in listing order.
  std::vector<FixtureSpan> spans;
  std::vector<std::string> type_names;          // in order of first appearance
  std::vector<Finding> findings;                // errors first (by kind), then warnings
  std::vector<UniverseSummary> universes;       // ascending universe number
  std::vector<SharedChannels> shared_channels;  // one per entry of universes, in its order
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t overlap_pairs = 0;          // every overlapping pair, also those past the listing cap
  std::size_t console_overlap_pairs = 0;  // likewise, workbook fixture against console fixture
  std::optional<ConsoleSummary> console;  // where the console was asked
};

struct PreflightOptions {
  // Overlapping pairs listed one by one; past this the rest are counted in one OverlapsCut
  // finding, so a sheet that stacks thousands of fixtures on one address stays usable. The
  // pairs of workbook and console fixtures have a cap of the same size of their own
  // (ConsoleOverlapsCut), so that a console can never crowd out the workbook's own pairs.
  std::size_t max_overlap_findings = 10000;
};

PreflightReport check_patch(const std::vector<addresslist::AddressRecord>& records,
                            const console::TypeMatches& type_matches,
                            const addresslist::IdWarnings& id_warnings,
                            const PreflightOptions& options = {});
// The same check, and the workbook against what the console already holds: a workbook fixture
// sharing channels with a console-only fixture (error), a fixture ID the console holds with
// another type or address (warning), and the summary of the fixtures already on the console as
// they are.
PreflightReport check_patch(const std::vector<addresslist::AddressRecord>& records,
                            const console::TypeMatches& type_matches,
                            const addresslist::IdWarnings& id_warnings,
                            const ConsolePatch& console_patch,
                            const PreflightOptions& options = {});

// "2.001": the console's notation (dmx::Address::notation).
std::string format_address(std::int64_t universe, std::int64_t address);
// "'Spot 1' (ID 101, 2.001)"
std::string describe_fixture(const FixtureSpan& span);
// "エラー" / "警告"
std::string severity_label(Severity severity);
// A short Japanese name of the kind, as the findings table and the CSV show it.
std::string kind_label(FindingKind kind);
// "match" / "channel_count" / "fallback"
std::string footprint_source_name(FootprintSource source);
// The line above the findings: how many errors and warnings, or that none were found.
std::string report_headline(const PreflightReport& report);
// The line under it after the console was asked; empty where it was not.
std::string console_summary_line(const PreflightReport& report);

// The fixtures column of a finding: each fixture as 'name' (ID n), joined by " / ".
std::string finding_fixtures_text(const PreflightReport& report, const Finding& finding);
// The addresses column: each fixture's span as 2.001-2.016, joined by " / ".
std::string finding_addresses_text(const PreflightReport& report, const Finding& finding);

// The findings as a CSV file's bytes: UTF-8 with a byte-order mark, CR LF line ends, the
// heading 重要度,種類,機材,アドレス,詳細, fields quoted where they need it.
std::string findings_csv(const PreflightReport& report);

}  // namespace plexaro::patch
