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

// Per universe, workbook and console spans together by start, the spans still open of each side
// in a min-heap on their last channel: a span that starts meets every open span of the other
// side, so each pair is met once, and counting them costs no more than the heap's size. The
// cost is O(n log n) plus the pairs listed, however many more there are: 10,000 console
// fixtures on one address against 512 workbook fixtures used to keep all 5.12 million pairs.
void overlaps(PreflightReport& report, std::size_t workbook_count, const PreflightOptions& options,
              std::vector<Finding>& out) {
  const auto& spans = report.spans;
  std::vector<std::size_t> order;
  order.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (!spans[i].empty()) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const FixtureSpan& a = spans[x];
    const FixtureSpan& b = spans[y];
    if (a.universe != b.universe) return a.universe < b.universe;
    if (a.address != b.address) return a.address < b.address;
    return x < y;
  });
  const auto later_end = [&](std::size_t x, std::size_t y) {
    return spans[x].last > spans[y].last;
  };
  const auto close_before = [&](std::vector<std::size_t>& open, int64_t start) {
    while (!open.empty() && spans[open.front()].last < start) {
      std::pop_heap(open.begin(), open.end(), later_end);
      open.pop_back();
    }
  };
  std::vector<std::size_t> open_workbook;
  std::vector<std::size_t> open_console;
  const std::size_t first_listed = out.size();
  std::size_t listed = 0;
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    const std::size_t current = order[pos];
    const FixtureSpan& s = spans[current];
    if (pos == 0 || spans[order[pos - 1]].universe != s.universe) {
      open_workbook.clear();
      open_console.clear();
    }
    close_before(open_workbook, s.address);
    close_before(open_console, s.address);
    const bool workbook = current < workbook_count;
    const std::vector<std::size_t>& others = workbook ? open_console : open_workbook;
    report.console_overlap_pairs += others.size();
    for (std::size_t other : others) {
      if (listed >= options.max_overlap_findings) break;
      out.push_back(workbook ? overlap_finding(report, current, other)
                             : overlap_finding(report, other, current));
      ++listed;
    }
    std::vector<std::size_t>& mine = workbook ? open_workbook : open_console;
    mine.push_back(current);
    std::push_heap(mine.begin(), mine.end(), later_end);
  }
  // Listed by workbook fixture, then by where the console fixture starts.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first_listed), out.end(),
            [&](const Finding& a, const Finding& b) {
              if (a.fixtures[0] != b.fixtures[0]) return a.fixtures[0] < b.fixtures[0];
              const FixtureSpan& ca = spans[a.fixtures[1]];
              const FixtureSpan& cb = spans[b.fixtures[1]];
              if (ca.address != cb.address) return ca.address < cb.address;
              return a.fixtures[1] < b.fixtures[1];
            });
  if (report.console_overlap_pairs > listed) {
    Finding cut;
    cut.severity = Severity::Error;
    cut.kind = FindingKind::ConsoleOverlapsCut;
    cut.message = "コンソール上の既存機材とのチャンネルの重なりが " +
                  std::to_string(report.console_overlap_pairs) + " 組あります。最初の " +
                  std::to_string(listed) + " 組だけを一覧にしています。";
    out.push_back(std::move(cut));
  }
}

}  // namespace

void add_console_patch(PreflightReport& report, const ConsolePatch& console_patch,
                       const console::TypeMatches& type_matches, const PreflightOptions& options,
                       std::vector<Finding>& out) {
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

  overlaps(report, workbook_count, options, out);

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
