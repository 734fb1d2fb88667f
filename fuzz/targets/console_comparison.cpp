// The workbook against a hostile console: a fixture listing and a type listing of any bytes,
// read as the check reads them, compared with a few workbook fixtures. What the check keeps
// grows with the workbook and the cap, never with what the console lists: at most the cap of
// pairs with console fixtures one by one, and one line counting them all where there are more.
// Every pair listed is a real one, none twice, its shared channels exact; the count is that of
// comparing every workbook fixture with every console fixture. The report's texts, its CSV and
// the map's layout are made from it without failing.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "console/console.h"
#include "fuzz_support.h"
#include "patch/console_check.h"
#include "patch/map/universe_map.h"
#include "patch/preflight.h"
#include "text/text.h"

namespace {

using plexaro::fuzz::shown;
namespace patch = plexaro::patch;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plexaro::fuzz::Input in(data, size);

  patch::PreflightOptions options;
  options.max_overlap_findings = in.byte() % 8;

  // A few workbook fixtures of three types, on the first universes mostly.
  const char* const type_names[] = {"Spot", "Wash", "Dim"};
  plexaro::console::TypeMatches matches;
  for (const char* name : type_names) {
    if (!in.flag()) continue;
    plexaro::console::FixtureTypeEntry entry;
    entry.No = in.byte() % 16;
    entry.LongName = name;
    entry.DMXFootprint = std::to_string(in.number());
    matches.emplace(name, entry);
  }
  std::vector<plexaro::addresslist::AddressRecord> records;
  const std::size_t record_count = in.byte() % 12;
  for (std::size_t r = 0; r < record_count; ++r) {
    plexaro::addresslist::AddressRecord record;
    record.type_name = type_names[in.byte() % 3];
    record.fixture_name_raw = record.type_name + " " + std::to_string(r + 1);
    if (in.flag()) record.channel_count = in.number();
    record.fixture_id = in.number();
    record.universe = in.flag() ? in.number() : 1 + in.byte() % 3;
    record.address = in.number();
    records.push_back(std::move(record));
  }

  const std::string_view fixture_reply = in.text('\0');
  const bool with_types = in.flag();
  const std::string_view types_reply = in.rest();
  // No fixture table (or no type listing where one was given): the check says so and compares
  // nothing.
  const auto fixtures = plexaro::console::parse_fixture_listing(fixture_reply);
  if (!fixtures) return 0;
  std::vector<plexaro::console::FixtureTypeEntry> types;
  if (with_types) {
    auto read = plexaro::console::read_fixturetype_listing(types_reply);
    if (!read) return 0;
    types = std::move(*read);
  }
  const patch::ConsolePatch console =
      patch::console_patch_from_listings(*fixtures, std::move(types));

  const patch::PreflightReport report = patch::check_patch(records, matches, {}, console, options);
  const std::size_t workbook = records.size();
  PLEXARO_FUZZ_CHECK(
      report.console.has_value() && report.console->listed == console.fixtures.size(),
      shown(fixture_reply));
  PLEXARO_FUZZ_CHECK(
      report.spans.size() >= workbook && report.spans.size() <= workbook + console.fixtures.size(),
      shown(fixture_reply));

  // Every pair of a workbook fixture and a console-only fixture that share a channel.
  using Pair = std::tuple<std::size_t, std::size_t, std::int64_t, std::int64_t>;
  std::set<Pair> every;
  for (std::size_t w = 0; w < workbook; ++w) {
    const patch::FixtureSpan& a = report.spans[w];
    PLEXARO_FUZZ_CHECK(!a.console_only, shown(fixture_reply));
    for (std::size_t c = workbook; c < report.spans.size(); ++c) {
      const patch::FixtureSpan& b = report.spans[c];
      PLEXARO_FUZZ_CHECK(b.console_only, shown(fixture_reply));
      if (a.universe != b.universe || a.empty() || b.empty()) continue;
      const std::int64_t lo = std::max(a.address, b.address);
      const std::int64_t hi = std::min(a.last, b.last);
      if (lo <= hi) every.emplace(w, c, lo, hi);
    }
  }
  PLEXARO_FUZZ_CHECK(report.console_overlap_pairs == every.size(),
                     std::to_string(report.console_overlap_pairs) + " counted, " +
                         std::to_string(every.size()) + " pairs in " + shown(fixture_reply));

  std::set<Pair> listed;
  std::size_t cuts = 0;
  std::size_t others = 0;
  for (const patch::Finding& f : report.findings) {
    for (const std::size_t index : f.fixtures)
      PLEXARO_FUZZ_CHECK(index < report.spans.size(), shown(fixture_reply));
    PLEXARO_FUZZ_CHECK(
        plexaro::fuzz::is_valid_utf8(f.message) || !plexaro::fuzz::is_valid_utf8(fixture_reply),
        shown(f.message));
    if (f.kind == patch::FindingKind::ConsoleOverlap) {
      PLEXARO_FUZZ_CHECK(f.fixtures.size() == 2 && f.shared_first && f.shared_last,
                         shown(f.message));
      const Pair pair{f.fixtures[0], f.fixtures[1], *f.shared_first, *f.shared_last};
      PLEXARO_FUZZ_CHECK(every.count(pair) == 1, shown(f.message));
      PLEXARO_FUZZ_CHECK(listed.insert(pair).second, shown(f.message));
    } else if (f.kind == patch::FindingKind::ConsoleOverlapsCut) {
      ++cuts;
      PLEXARO_FUZZ_CHECK(
          f.message.find(" " + std::to_string(every.size()) + " 組") != std::string::npos,
          shown(f.message));
    } else if (f.kind != patch::FindingKind::Overlap) {
      ++others;
    }
  }
  PLEXARO_FUZZ_CHECK(listed.size() == std::min(every.size(), options.max_overlap_findings),
                     std::to_string(listed.size()) + " listed of " + std::to_string(every.size()));
  PLEXARO_FUZZ_CHECK(cuts == (every.size() > listed.size() ? 1u : 0u), shown(fixture_reply));
  // The rest are of the workbook's fixtures and types, at most a few each, whatever the console
  // lists: range, footprint and ID findings per fixture, a match finding per type, the cut of
  // the workbook's own pairs.
  PLEXARO_FUZZ_CHECK(others <= 4 * workbook + 2 * std::size(type_names) + 2,
                     std::to_string(others) + " findings besides the pairs");

  std::size_t console_spans = 0;
  for (const patch::UniverseSummary& u : report.universes) {
    PLEXARO_FUZZ_CHECK(u.used + u.free == 512 && u.shared <= u.used, std::to_string(u.universe));
    console_spans += static_cast<std::size_t>(u.console_fixtures);
  }
  PLEXARO_FUZZ_CHECK(console_spans == report.spans.size() - workbook, shown(fixture_reply));

  for (const patch::Finding& f : report.findings) {
    (void)patch::finding_fixtures_text(report, f);
    (void)patch::finding_addresses_text(report, f);
  }
  (void)patch::report_headline(report);
  (void)patch::console_summary_line(report);
  (void)patch::findings_csv(report);
  const patch::MapLayout layout = patch::layout_map(report);
  PLEXARO_FUZZ_CHECK(layout.universes.size() == report.universes.size(), shown(fixture_reply));
  return 0;
}
