// The workbook against what the console already holds. The console does not warn when an
// imported fixture lands on channels that a fixture of the show (a house rig, a second layer, an
// earlier import) already uses, so the check looks for it before the import.
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "patch/preflight.h"
#include "patch/preflight_detail.h"
#include "text/text.h"

namespace plexaro::patch::detail {
namespace {

using std::int64_t;

// Fixture IDs are what the import replaces by; a console fixture listed without one is known
// by its number, which the console gives every fixture.
int64_t console_id(const ConsoleFixture& fixture) {
  return fixture.fixture_id.value_or(fixture.number);
}

std::string console_patch_text(const ConsoleFixture& fixture) {
  if (!fixture.universe || !fixture.address) return "パッチなし";
  return format_address(*fixture.universe, *fixture.address);
}

// Footprint by the type's No: its DMXFootprint where that is a whole number, else 1 channel.
class ConsoleFootprints {
 public:
  explicit ConsoleFootprints(const std::vector<console::FixtureTypeEntry>& types) {
    for (const auto& type : types) {
      if (auto count = text::parse_whole_number(type.DMXFootprint)) by_no_.emplace(type.No, *count);
    }
  }
  std::pair<int64_t, FootprintSource> of(const ConsoleFixture& fixture) const {
    if (fixture.type_no) {
      if (auto it = by_no_.find(*fixture.type_no); it != by_no_.end()) {
        return {it->second, FootprintSource::Match};
      }
    }
    return {1, FootprintSource::Fallback};
  }

 private:
  std::unordered_map<int64_t, int64_t> by_no_;
};

Finding overlap_finding(const PreflightReport& report, std::size_t workbook, std::size_t other) {
  const FixtureSpan& w = report.spans[workbook];
  const FixtureSpan& c = report.spans[other];
  Finding finding;
  finding.severity = Severity::Error;
  finding.kind = FindingKind::ConsoleOverlap;
  finding.fixtures = {workbook, other};
  finding.shared_first = std::max(w.address, c.address);
  finding.shared_last = std::min(w.last, c.last);
  const int64_t width = *finding.shared_last - *finding.shared_first + 1;
  finding.message = describe_fixture(w) + " がコンソール上の既存機材 " + describe_fixture(c) +
                    " とチャンネル " + format_address(w.universe, *finding.shared_first) + "-" +
                    format_address(w.universe, *finding.shared_last) + " (" +
                    std::to_string(width) + "ch) を共有しています。";
  return finding;
}

// Per universe, the console spans by start; a workbook span meets those that start no earlier
// than its own start minus the longest console footprint there, and no later than its end.
void overlaps(const PreflightReport& report, std::size_t workbook_count,
              std::vector<Finding>& out) {
  struct Universe {
    std::vector<std::size_t> spans;
    int64_t longest = 0;
  };
  std::map<int64_t, Universe> console_by_universe;
  for (std::size_t i = workbook_count; i < report.spans.size(); ++i) {
    const FixtureSpan& c = report.spans[i];
    if (c.empty()) continue;
    Universe& u = console_by_universe[c.universe];
    u.spans.push_back(i);
    u.longest = std::max(u.longest, c.footprint);
  }
  for (auto& [universe, u] : console_by_universe) {
    std::sort(u.spans.begin(), u.spans.end(), [&](std::size_t x, std::size_t y) {
      if (report.spans[x].address != report.spans[y].address) {
        return report.spans[x].address < report.spans[y].address;
      }
      return x < y;
    });
  }
  for (std::size_t i = 0; i < workbook_count; ++i) {
    const FixtureSpan& w = report.spans[i];
    if (w.empty()) continue;
    const auto found = console_by_universe.find(w.universe);
    if (found == console_by_universe.end()) continue;
    const Universe& u = found->second;
    // Compared as "address + longest - 1 < w.address" without overflowing at the ends.
    auto it = std::lower_bound(
        u.spans.begin(), u.spans.end(), w.address, [&](std::size_t c, int64_t start) {
          return report.spans[c].address < start && start - report.spans[c].address >= u.longest;
        });
    for (; it != u.spans.end() && report.spans[*it].address <= w.last; ++it) {
      if (report.spans[*it].last >= w.address) out.push_back(overlap_finding(report, i, *it));
    }
  }
}

}  // namespace

void add_console_patch(PreflightReport& report, const ConsolePatch& console_patch,
                       const console::TypeMatches& type_matches, std::vector<Finding>& out) {
  const std::size_t workbook_count = report.spans.size();
  ConsoleSummary summary;
  summary.listed = console_patch.fixtures.size();
  summary.workbook = workbook_count;

  std::unordered_set<int64_t> workbook_ids;
  for (const FixtureSpan& span : report.spans) workbook_ids.insert(span.fixture_id);
  std::unordered_map<int64_t, const ConsoleFixture*> console_by_id;
  const ConsoleFootprints footprints(console_patch.types);
  for (std::size_t i = 0; i < console_patch.fixtures.size(); ++i) {
    const ConsoleFixture& fixture = console_patch.fixtures[i];
    const int64_t id = console_id(fixture);
    console_by_id.emplace(id, &fixture);  // the first line of an ID wins
    if (workbook_ids.count(id) != 0) continue;
    ++summary.console_only;
    if (!fixture.universe || !fixture.address) continue;
    FixtureSpan span;
    span.record_index = i;
    span.name = fixture.name;
    span.type_name = fixture.fixture_type;
    span.fixture_id = id;
    span.universe = *fixture.universe;
    span.address = *fixture.address;
    span.console_only = true;
    const auto [count, source] = footprints.of(fixture);
    span.source = source;
    set_footprint(span, count);
    report.spans.push_back(std::move(span));
  }

  overlaps(report, workbook_count, out);

  for (std::size_t i = 0; i < workbook_count; ++i) {
    const FixtureSpan& w = report.spans[i];
    const auto found = console_by_id.find(w.fixture_id);
    if (found == console_by_id.end()) continue;
    const ConsoleFixture& c = *found->second;
    const auto match = type_matches.find(w.type_name);
    // Without a match the workbook's type has no console No to compare with.
    const bool type_known = match != type_matches.end() && c.type_no.has_value();
    const bool other_type = type_known && *c.type_no != match->second.No;
    const bool other_address = c.universe != w.universe || c.address != w.address;
    if (!other_type && !other_address) {
      if (type_known) ++summary.as_they_are;
      continue;
    }
    Finding finding;
    finding.severity = Severity::Warning;
    finding.kind = FindingKind::ConsoleIdTaken;
    finding.fixtures = {i};
    finding.type_name = w.type_name;
    const std::string differs = other_type && other_address ? "タイプとアドレス"
                                : other_type                ? "タイプ"
                                                            : "アドレス";
    finding.message = describe_fixture(w) + ": コンソールには同じFixture IDの " +
                      text::quote_text(c.name) + " (" + c.fixture_type + ", " +
                      console_patch_text(c) + ") があり、" + differs + "が異なります。";
    out.push_back(std::move(finding));
  }

  std::map<int64_t, std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < report.spans.size(); ++i) {
    members[report.spans[i].universe].push_back(i);
  }
  report.universes.clear();
  report.shared_channels.clear();
  for (const auto& [universe, indexes] : members) add_universe(report, universe, indexes);
  report.console = summary;
}

}  // namespace plexaro::patch::detail
