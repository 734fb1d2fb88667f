// plexaro-tool check: the patch check for records (and matches) given as JSON, one finding per
// line, then the summary; optionally the universe map as a PNG file.
#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "cli/saved_replies.h"
#include "console/console.h"
#include "patch/map/universe_map.h"
#include "patch/preflight.h"

namespace plexaro::cli {
namespace {

// Shown for usage errors as well as for help. The exit statuses listed here are those that run
// returns, so the two must change together.
const char* const kHelp =
    "usage: plexaro-tool check --records FILE [--matches FILE] [--map FILE.png]\n"
    "                          [--console-listing REPLY [--console-types REPLY]]\n"
    "\n"
    "Checks the patch before it is imported: fixtures that share DMX channels, universes\n"
    "below 1, start addresses outside 1..512, footprints that run past channel 512,\n"
    "repeated fixture IDs and types without a match.\n"
    "\n"
    "  --records  JSON lines, one AddressRecord per line (as plexaro-tool read prints)\n"
    "  --matches  one JSON object from type name to its console fixture type; without it the\n"
    "             footprints come from the records' channel counts (else 1 channel)\n"
    "  --map      also draws the universe map into this PNG file\n"
    "  --console-listing  a saved reply of the console's \"List Fixture\": also checks the\n"
    "             workbook against the fixtures the console already holds (channels shared\n"
    "             with a console fixture the workbook lacks, fixture IDs the console uses for\n"
    "             another type or address) and draws the console's own fixtures in grey\n"
    "  --console-types    a saved reply of \"List FixtureType\" for the console fixtures'\n"
    "             footprints; without it each counts one channel\n"
    "\n"
    "Prints one JSON object per finding and line, then {\"summary\": {...}}.\n"
    "Exit status: 0 without errors (warnings allowed), 1 when an error-level finding exists\n"
    "or a console REPLY is no listing (it prints \"コンソールの一覧を読み取れませんでした\"), 2 "
    "for a\n"
    "usage error or input that cannot be read, 3 when the map cannot be written.\n";

// These names are part of the JSON output, so renaming one changes what readers of that output
// must match. The switch has no default, which lets a compiler warn when a new kind lacks a name;
// the empty string covers values outside the enumeration.
const char* kind_name(patch::FindingKind kind) {
  switch (kind) {
    case patch::FindingKind::Overlap:
      return "overlap";
    case patch::FindingKind::OverlapsCut:
      return "overlaps_cut";
    case patch::FindingKind::UniverseBelowOne:
      return "universe_below_one";
    case patch::FindingKind::UniverseAbove256:
      return "universe_above_256";
    case patch::FindingKind::AddressOutOfRange:
      return "address_out_of_range";
    case patch::FindingKind::SpanPast512:
      return "span_past_512";
    case patch::FindingKind::DuplicateId:
      return "duplicate_id";
    case patch::FindingKind::UnmatchedType:
      return "unmatched_type";
    case patch::FindingKind::NoMatching:
      return "no_matching";
    case patch::FindingKind::ConsoleOverlap:
      return "console_overlap";
    case patch::FindingKind::ConsoleIdTaken:
      return "console_id_taken";
    case patch::FindingKind::FootprintAboveUniverse:
      return "footprint_above_universe";
    case patch::FindingKind::ConsoleOverlapsCut:
      return "console_overlaps_cut";
  }
  return "";
}

Json span_json(const patch::FixtureSpan& span) {
  Json j;
  j["name"] = span.name;
  j["fixture_id"] = span.fixture_id;
  j["universe"] = span.universe;
  j["address"] = span.address;
  j["footprint"] = span.footprint;
  j["footprint_source"] = patch::footprint_source_name(span.source);
  std::string channels = patch::format_address(span.universe, span.address);
  // An empty span has no last channel to show, so only its start is printed. A span from address
  // 10 with last 13 prints both ends, joined by a hyphen.
  if (!span.empty()) {
    channels += '-';
    channels += patch::format_address(span.universe, span.last);
  }
  j["channels"] = channels;
  // The key appears only when true; its absence means the fixture comes from the workbook.
  if (span.console_only) j["console_only"] = true;
  return j;
}

Json finding_json(const patch::PreflightReport& report, const patch::Finding& finding) {
  Json j;
  j["severity"] = finding.severity == patch::Severity::Error ? "error" : "warning";
  j["kind"] = kind_name(finding.kind);
  Json fixtures = Json::array();
  // A finding holds indexes into report.spans, so it must be passed with the report it came from.
  for (std::size_t index : finding.fixtures) fixtures.push_back(span_json(report.spans[index]));
  j["fixtures"] = std::move(fixtures);
  // Testing shared_first stands for both ends: the check has to set first and last together, as
  // last is read without a test of its own.
  if (finding.shared_first) {
    j["shared"] = {{"first", *finding.shared_first}, {"last", *finding.shared_last}};
  }
  if (!finding.type_name.empty()) j["type_name"] = finding.type_name;
  j["message"] = finding.message;
  return j;
}

Json summary_json(const patch::PreflightReport& report) {
  Json universes = Json::array();
  for (const auto& u : report.universes) {
    Json entry;
    entry["universe"] = u.universe;
    entry["fixtures"] = u.fixtures;
    entry["used"] = u.used;
    entry["free"] = u.free;
    entry["largest_free_run"] = u.largest_free_run;
    entry["shared"] = u.shared;
    // Written only when a console listing was compared, so that a missing key differs from a count
    // of zero.
    if (report.console) entry["console_fixtures"] = u.console_fixtures;
    universes.push_back(std::move(entry));
  }
  std::size_t fixtures = 0;
  // Counts the workbook's fixtures only: three spans of which one is console_only give 2.
  for (const auto& span : report.spans) fixtures += span.console_only ? 0 : 1;
  Json summary;
  summary["fixtures"] = fixtures;
  summary["errors"] = report.errors;
  summary["warnings"] = report.warnings;
  summary["overlap_pairs"] = report.overlap_pairs;
  summary["headline"] = patch::report_headline(report);
  summary["universes"] = std::move(universes);
  if (report.console) {
    Json console;
    console["listed"] = report.console->listed;
    console["console_only"] = report.console->console_only;
    console["as_they_are"] = report.console->as_they_are;
    console["overlap_pairs"] = report.console_overlap_pairs;
    console["line"] = patch::console_summary_line(report);
    summary["console"] = std::move(console);
  }
  // The wrapping "summary" key lets a reader tell this last line from the finding lines before it.
  return Json{{"summary", std::move(summary)}};
}

// Works in a fixed order: arguments, then all the input files, then the check and its output, and
// the map last. Nothing reaches out until every input has been read, so a failed read leaves no
// partial result there.
int run(const std::vector<std::string>& args, std::istream& /*in*/, std::ostream& out,
        std::ostream& err) {
  // An empty path stands for an option that was not given.
  std::string records_path;
  std::string matches_path;
  std::string map_path;
  std::string listing_path;
  std::string types_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The value is taken by stepping i past it. An option at the end of the line has no value and
    // falls through to the unexpected-argument error. When an option is repeated, the last value
    // wins.
    if (args[i] == "--records" && i + 1 < args.size()) {
      records_path = args[++i];
    } else if (args[i] == "--matches" && i + 1 < args.size()) {
      matches_path = args[++i];
    } else if (args[i] == "--map" && i + 1 < args.size()) {
      map_path = args[++i];
    } else if (args[i] == "--console-listing" && i + 1 < args.size()) {
      listing_path = args[++i];
    } else if (args[i] == "--console-types" && i + 1 < args.size()) {
      types_path = args[++i];
    } else {
      err << "check: unexpected argument '" << args[i] << "'\n" << kHelp;
      return 2;
    }
  }
  if (records_path.empty()) {
    err << "check: --records FILE is required\n" << kHelp;
    return 2;
  }
  // Console types only supply footprints for the fixtures in the listing, so without a listing
  // they would have nothing to apply to.
  if (!types_path.empty() && listing_path.empty()) {
    err << "check: --console-types needs --console-listing\n" << kHelp;
    return 2;
  }
  std::vector<addresslist::AddressRecord> records;
  console::TypeMatches matches;
  std::optional<patch::ConsolePatch> console_patch;
  try {
    std::istringstream records_text(read_file(records_path));
    records = read_records(records_text);
    if (!matches_path.empty())
      matches = type_matches_from_json(Json::parse(read_file(matches_path)));
    if (!listing_path.empty()) {
      // Stays without a value when no types file was given, which is different from a file with
      // empty content.
      std::optional<std::string> types;
      if (!types_path.empty()) types = read_file(types_path);
      console_patch = console_patch_from_replies(read_file(listing_path), types);
    }
  } catch (const console::ListingUnreadableError& error) {
    // A reply that is no listing: the check says so, as the window does, and finds nothing.
    err << error.what() << '\n';
    // Status 1 rather than 2, since the file was read but is no listing. This handler has to stand
    // before the general one, because handlers are tried in order.
    return 1;
  } catch (const std::exception& error) {
    err << "check: " << error.what() << '\n';
    return 2;
  }

  // The console's fixtures take part only when a listing was given; otherwise the overload without
  // them checks the workbook alone.
  const auto report = console_patch ? patch::check_patch(records, matches, {}, *console_patch)
                                    : patch::check_patch(records, matches, {});
  for (const auto& finding : report.findings)
    out << dump_line(finding_json(report, finding)) << '\n';
  out << dump_line(summary_json(report)) << '\n';
  // Flushed before the map is drawn, so the findings are already out if drawing or writing fails.
  out.flush();

  if (!map_path.empty()) {
    try {
      const auto layout = patch::layout_map(report);
      patch::write_png(patch::render_map(report, layout), map_path);
    } catch (const std::exception& error) {
      err << "check: " << error.what() << '\n';
      // Comes before the severity result below, so a failed map gives 3 even when the report holds
      // errors.
      return 3;
    }
  }
  // Warnings alone still give 0; a script that must stop on them has to read the summary's count.
  return report.errors > 0 ? 1 : 0;
}

// Constructing this object during static initialisation puts the command into the table. The table
// keeps the first entry for a name, so a second "check" would be dropped silently.
const CommandRegistrar registrar(
    "check",
    Command{"check the patch for clashes and range errors; draw the universe map", kHelp, run});

}  // namespace
}  // namespace plexaro::cli
