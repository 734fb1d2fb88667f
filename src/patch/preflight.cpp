// check_patch: spans first, then the per-fixture range checks, one sweep per universe for the
// clashes and the channel summary, and the ID and matching warnings.
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "patch/patch.h"
#include "patch/preflight.h"
#include "patch/preflight_detail.h"
#include "text/text.h"

namespace plexaro::patch {
namespace {

using addresslist::AddressRecord;
using addresslist::kUniverseChannels;
using std::int64_t;

// Clamping ends for set_footprint. It works on addresses before range_checks has looked at them,
// and signed overflow is undefined behaviour in C++.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

}  // namespace

// Sets footprint and last together so that they always agree; the address must already be in the
// span. A negative count becomes 0. Address 510 with count 4 gives last 513, which is kept as it
// is: cutting to 512 is left to the users of the span.
void detail::set_footprint(FixtureSpan& span, int64_t count) {
  span.footprint = std::max<int64_t>(count, 0);
  if (span.footprint == 0) {
    // An empty span ends one before its start, so last - address + 1 still gives 0. The lowest
    // value has nothing below it and stays put.
    span.last = span.address == kMin ? kMin : span.address - 1;
  } else if (span.address > kMax - (span.footprint - 1)) {
    // The comparison is written as a subtraction because address + footprint - 1 itself could
    // overflow. With the address at kMax - 1 and 4 channels the true end would be kMax + 2, so it
    // stops at kMax.
    span.last = kMax;
  } else {
    span.last = span.address + (span.footprint - 1);
  }
}

namespace {

// Picks the channel count in falling order of trust: the matched console type, the record's own
// count, then 1. The entry is null when the type has no match. type_index must be a position in
// the report's type_names, since later checks group by it.
FixtureSpan make_span(const AddressRecord& record, std::size_t index, std::size_t type_index,
                      const console::FixtureTypeEntry* entry) {
  FixtureSpan span;
  span.record_index = index;
  span.type_index = type_index;
  span.name = record.fixture_name_raw;
  span.type_name = record.type_name;
  span.fixture_id = record.fixture_id;
  span.universe = record.universe;
  span.address = record.address;
  std::optional<int64_t> count;
  // A footprint text that does not parse leaves the count unset, so a matched type can still fall
  // through to the record's count. A parsed 0 is a real answer and makes the span empty.
  if (entry != nullptr) count = text::parse_whole_number(entry->DMXFootprint);
  if (count) {
    span.source = FootprintSource::Match;
  } else if (record.channel_count) {
    count = record.channel_count;
    span.source = FootprintSource::ChannelCount;
  } else {
    count = 1;
    span.source = FootprintSource::Fallback;
  }
  // Has to come after the address is copied, because last is worked out from it.
  detail::set_footprint(span, *count);
  return span;
}

std::string source_phrase(FootprintSource source) {
  switch (source) {
    case FootprintSource::Match:
      return "照合したフィクスチャタイプのDMXFootprint";
    case FootprintSource::ChannelCount:
      return "Excelのch数";
    case FootprintSource::Fallback:
      return "ch数が不明なため1ch";
  }
  // Reached only by a value that is none of the enumerators; the return keeps control from running
  // off the end.
  return {};
}

// An empty span shows only its start, since its last lies before it and a range would read
// backwards.
std::string span_text(const FixtureSpan& span) {
  if (span.empty()) return format_address(span.universe, span.address);
  return format_address(span.universe, span.address) + "-" +
         format_address(span.universe, span.last);
}

// For findings about one fixture, which are errors here; the warnings and the findings with
// several fixtures are put together by their own functions. span_index is a position in
// report.spans.
Finding single(FindingKind kind, std::size_t span_index, std::string message) {
  Finding finding;
  finding.severity = Severity::Error;
  finding.kind = kind;
  finding.fixtures = {span_index};
  finding.message = std::move(message);
  return finding;
}

// Universe and address are judged separately, so a fixture at universe 0, address 600 gets two
// findings. The end of the span is looked at only when its start lies within 1 to 512, which
// avoids a second message about the same bad start.
void range_checks(const PreflightReport& report, std::vector<Finding>& out) {
  for (std::size_t i = 0; i < report.spans.size(); ++i) {
    const FixtureSpan& s = report.spans[i];
    if (s.universe < 1) {
      std::string why = s.universe == 0
                            ? "ユニバースが0です。ユニバースは1から数えます("
                              "0始まりの番号のままではありませんか)。"
                            : "ユニバース " + std::to_string(s.universe) + " は1未満です。";
      out.push_back(single(FindingKind::UniverseBelowOne, i, describe_fixture(s) + ": " + why));
    } else if (s.universe > kMaxUniverse) {
      out.push_back(single(FindingKind::UniverseAbove256, i,
                           describe_fixture(s) + ": ユニバース " + std::to_string(s.universe) +
                               " はMA2の最大ユニバース256を超えています。"));
    }
    if (s.address < 1 || s.address > kUniverseChannels) {
      out.push_back(single(FindingKind::AddressOutOfRange, i,
                           describe_fixture(s) + ": 開始アドレス " + std::to_string(s.address) +
                               " は1〜512の範囲外です。"));
    } else if (!s.empty() && s.last > kUniverseChannels &&
               !(s.source == FootprintSource::Match && s.footprint > kUniverseChannels)) {
      // (A matched footprint above 512 is said once for its type instead.)
      const int64_t past = s.last - kUniverseChannels;
      // Example: start 510 with 4 channels ends at 513, so the message says 1 channel too many.
      out.push_back(single(FindingKind::SpanPast512, i,
                           describe_fixture(s) + ": " + std::to_string(s.footprint) + "ch(" +
                               source_phrase(s.source) + ")で " + span_text(s) + " を使い、512を" +
                               std::to_string(past) + "チャンネル超えています。"));
    }
  }
}

// Expects two non-empty spans of one universe that do overlap, with a starting no later than b;
// sweep passes them in that order. The smaller end is taken because the second span may lie wholly
// inside the first: 1-10 and 5-7 share 5-7, a width of 3.
Finding overlap_finding(const PreflightReport& report, std::size_t a, std::size_t b) {
  const FixtureSpan& first = report.spans[a];
  const FixtureSpan& second = report.spans[b];
  Finding finding;
  finding.severity = Severity::Error;
  finding.kind = FindingKind::Overlap;
  finding.fixtures = {a, b};
  finding.shared_first = second.address;  // the later start: the sweep orders by start
  finding.shared_last = std::min(first.last, second.last);
  const int64_t width = *finding.shared_last - *finding.shared_first + 1;
  finding.message = describe_fixture(first) + " と " + describe_fixture(second) + " がチャンネル " +
                    format_address(first.universe, *finding.shared_first) + "-" +
                    format_address(first.universe, *finding.shared_last) + " (" +
                    std::to_string(width) + "ch) を共有しています。";
  return finding;
}

}  // namespace

// Channels 1..512 of one universe from the spans that touch them: a difference array, so the
// cost is the spans plus 512, however long the spans are.
void detail::add_universe(PreflightReport& report, int64_t universe,
                          const std::vector<std::size_t>& members) {
  const std::vector<FixtureSpan>& spans = report.spans;
  // Slots are indexed by channel number, so slot 0 is unused. The extra slot 513 takes the closing
  // step of a span that ends on channel 512.
  std::array<int, kUniverseChannels + 2> delta{};
  for (std::size_t index : members) {
    const FixtureSpan& s = spans[index];
    // With these spans out of the way the clamping below always gives lo <= hi. A span from -3 to
    // 2 counts as channels 1-2.
    if (s.empty() || s.last < 1 || s.address > kUniverseChannels) continue;
    const int64_t lo = std::max<int64_t>(s.address, 1);
    const int64_t hi = std::min<int64_t>(s.last, kUniverseChannels);
    // A span on 10-12 adds 1 at slot 10 and takes 1 away at slot 13; the running sum then tells
    // how many spans cover each channel.
    ++delta[static_cast<std::size_t>(lo)];
    --delta[static_cast<std::size_t>(hi + 1)];
  }
  UniverseSummary summary;
  summary.universe = universe;
  // Counts every member, even those skipped above: a fixture with no channels, or one outside 1 to
  // 512, is still a fixture of this universe.
  for (std::size_t index : members) {
    (spans[index].console_only ? summary.console_fixtures : summary.fixtures) += 1;
  }
  SharedChannels shared;
  int depth = 0;
  int64_t run = 0;
  for (std::size_t channel = 1; channel <= kUniverseChannels; ++channel) {
    depth += delta[channel];
    if (depth > 0) {
      ++summary.used;
      if (depth > 1) {
        ++summary.shared;
        // The bits count from 0, so channel 1 is bit 0.
        shared.set(channel - 1);
      }
      run = 0;
    } else {
      // The run grows before it is compared, so a free stretch that reaches channel 512 needs no
      // extra step after the loop. With 1-10 and 21-512 in use the result is 10.
      summary.largest_free_run = std::max(summary.largest_free_run, ++run);
    }
  }
  summary.free = kUniverseChannels - summary.used;
  // The summary and the shared channels are pushed together, so the same index in both vectors
  // means the same universe.
  report.universes.push_back(summary);
  report.shared_channels.push_back(shared);
}

namespace {

// Per universe: starts in rising order, the spans still open kept in a min-heap on their last
// channel. Every span still open when the next one starts shares channels with it, so each
// overlapping pair is met exactly once: O(n log n) plus the pairs listed.
void sweep(PreflightReport& report, const PreflightOptions& options,
           std::vector<Finding>& overlaps) {
  const auto& spans = report.spans;
  // Sorts indexes rather than the spans, because findings refer to fixtures by their position in
  // report.spans.
  std::vector<std::size_t> order(spans.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const FixtureSpan& a = spans[x];
    const FixtureSpan& b = spans[y];
    // Universe comes first so that each one forms an unbroken stretch of the order, which the loop
    // below relies on. The final comparison by index makes the result the same on every run.
    if (a.universe != b.universe) return a.universe < b.universe;
    if (a.address != b.address) return a.address < b.address;
    if (a.last != b.last) return a.last < b.last;
    return x < y;
  });
  const auto later_end = [&](std::size_t x, std::size_t y) {
    return spans[x].last > spans[y].last;  // std heap is a max-heap: this makes it a min-heap
  };
  std::vector<std::size_t> open;
  std::vector<std::size_t> members;
  std::size_t pos = 0;
  while (pos < order.size()) {
    const int64_t universe = spans[order[pos]].universe;
    open.clear();
    members.clear();
    for (; pos < order.size() && spans[order[pos]].universe == universe; ++pos) {
      const std::size_t current = order[pos];
      // Recorded before the empty check, so that add_universe also counts fixtures without
      // channels.
      members.push_back(current);
      const FixtureSpan& s = spans[current];
      if (s.empty()) continue;
      // Starts only rise, so a span that ended before this one cannot meet a later one either. The
      // comparison is strict because a span ending on channel 10 still shares it with one starting
      // there. The front holds the smallest end: once it stays, all the others do too.
      while (!open.empty() && spans[open.front()].last < s.address) {
        std::pop_heap(open.begin(), open.end(), later_end);
        open.pop_back();
      }
      // Counts every pair even when the list below is full, so check can tell how many were left
      // out. For 1-10, 2-9 and 3-8 the steps add 0, 1 and 2, making 3 pairs.
      report.overlap_pairs += open.size();
      for (std::size_t other : open) {
        if (overlaps.size() >= options.max_overlap_findings) break;
        overlaps.push_back(overlap_finding(report, other, current));
      }
      open.push_back(current);
      std::push_heap(open.begin(), open.end(), later_end);
    }
    detail::add_universe(report, universe, members);
  }
  // The heap hands pairs out in no useful order: list them by where they clash.
  std::sort(overlaps.begin(), overlaps.end(), [&](const Finding& a, const Finding& b) {
    // Looking at the first fixture is enough, as both fixtures of a pair are in the same universe.
    const FixtureSpan& a0 = spans[a.fixtures[0]];
    const FixtureSpan& b0 = spans[b.fixtures[0]];
    if (a0.universe != b0.universe) return a0.universe < b0.universe;
    if (*a.shared_first != *b.shared_first) return *a.shared_first < *b.shared_first;
    return a.fixtures < b.fixtures;
  });
}

// Repeated IDs among the given spans, one finding per ID, fixtures in record order.
void repeated_ids(const PreflightReport& report, std::vector<std::size_t> candidates,
                  const std::string& type_name, const std::string& note,
                  std::vector<Finding>& out) {
  const auto& spans = report.spans;
  // Equal IDs become neighbours, and the index breaks ties to keep record order within them. The
  // candidates are a copy owned by this function, so sorting them does not disturb the caller.
  std::sort(candidates.begin(), candidates.end(), [&](std::size_t x, std::size_t y) {
    if (spans[x].fixture_id != spans[y].fixture_id) {
      return spans[x].fixture_id < spans[y].fixture_id;
    }
    return x < y;
  });
  // Each pass takes one run of equal IDs as the half-open range begin to end. IDs 5, 5, 7 give the
  // run 0-2, which is reported, then 2-3, which is a single fixture and is passed over.
  for (std::size_t begin = 0; begin < candidates.size();) {
    std::size_t end = begin + 1;
    while (end < candidates.size() &&
           spans[candidates[end]].fixture_id == spans[candidates[begin]].fixture_id) {
      ++end;
    }
    if (end - begin > 1) {
      Finding finding;
      finding.severity = Severity::Warning;
      finding.kind = FindingKind::DuplicateId;
      finding.type_name = type_name;
      finding.fixtures.assign(candidates.begin() + static_cast<std::ptrdiff_t>(begin),
                              candidates.begin() + static_cast<std::ptrdiff_t>(end));
      std::string names;
      for (std::size_t index : finding.fixtures) {
        if (!names.empty()) names += "、";
        names += describe_fixture(spans[index]);
      }
      finding.message = "Fixture ID " + std::to_string(spans[candidates[begin]].fixture_id) +
                        " が" + std::to_string(end - begin) + "台で重複しています: " + names +
                        "。MA2側で重複分がFixID空欄のままパッチされることがあります。" + note;
      out.push_back(std::move(finding));
    }
    begin = end;
  }
}

// With warnings from the load, the repeats are looked for within the warned types (that is
// where the load found them); without, among all records, which after a renumbering finds none.
void duplicate_ids(const PreflightReport& report, const addresslist::IdWarnings& id_warnings,
                   std::vector<Finding>& out) {
  if (id_warnings.empty()) {
    std::vector<std::size_t> all(report.spans.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    repeated_ids(report, std::move(all), {}, {}, out);
    return;
  }
  // Warnings are keyed by type name, so the spans are grouped the same way.
  std::unordered_map<std::string, std::vector<std::size_t>> by_type;
  for (std::size_t i = 0; i < report.spans.size(); ++i) {
    by_type[report.spans[i].type_name].push_back(i);
  }
  for (const auto& [type_name, warning] : id_warnings) {
    auto found = by_type.find(type_name);
    // A warning for a type without any span yields nothing.
    if (found == by_type.end()) continue;
    std::string note = "(";
    note += text::quote_text(type_name);
    note += ": ";
    note += warning;
    note += ")";
    // Each call sees one type only, so on this path an ID used once in each of two types is not
    // reported. A warned type with no repeated ID gives no finding.
    repeated_ids(report, std::move(found->second), type_name, note, out);
    by_type.erase(found);
  }
}

// A console type whose footprint no universe can hold: said once for the workbook type.
void footprints_above_universe(const PreflightReport& report,
                               const console::TypeMatches& type_matches,
                               std::vector<Finding>& out) {
  // One list per entry of type_names, filled through type_index, so both vectors share the index
  // t.
  std::vector<std::vector<std::size_t>> members(report.type_names.size());
  for (std::size_t i = 0; i < report.spans.size(); ++i) {
    members[report.spans[i].type_index].push_back(i);
  }
  for (std::size_t t = 0; t < report.type_names.size(); ++t) {
    const auto match = type_matches.find(report.type_names[t]);
    // Unmatched types and footprints that do not parse are passed over here too. What remains is
    // exactly the case that range_checks leaves out of its past-512 finding, so the two conditions
    // must change together.
    if (match == type_matches.end() || !footprint_above_universe(match->second)) continue;
    Finding finding;
    finding.severity = Severity::Error;
    finding.kind = FindingKind::FootprintAboveUniverse;
    finding.type_name = report.type_names[t];
    finding.fixtures = std::move(members[t]);
    finding.message = footprint_above_universe_text(report.type_names[t], match->second) + " (" +
                      std::to_string(finding.fixtures.size()) + "台)";
    out.push_back(std::move(finding));
  }
}

void unmatched_types(const PreflightReport& report, const console::TypeMatches& type_matches,
                     std::vector<Finding>& out) {
  if (report.spans.empty()) return;
  // With no matches at all, one general warning replaces a warning for each type.
  if (type_matches.empty()) {
    Finding finding;
    finding.severity = Severity::Warning;
    finding.kind = FindingKind::NoMatching;
    finding.message =
        "MA2との照合がまだ行われていません。チャンネル数はExcelのch数(なければ1ch)"
        "で確認しています。";
    out.push_back(std::move(finding));
    return;
  }
  std::vector<std::vector<std::size_t>> members(report.type_names.size());
  for (std::size_t i = 0; i < report.spans.size(); ++i) {
    members[report.spans[i].type_index].push_back(i);
  }
  for (std::size_t t = 0; t < report.type_names.size(); ++t) {
    const std::string& type_name = report.type_names[t];
    if (type_matches.count(type_name) != 0) continue;
    Finding finding;
    finding.severity = Severity::Warning;
    finding.kind = FindingKind::UnmatchedType;
    finding.type_name = type_name;
    finding.fixtures = std::move(members[t]);
    finding.message = text::quote_text(type_name) + " (" + std::to_string(finding.fixtures.size()) +
                      "台) はMA2のフィクスチャタイプに照合されていません。チャンネル数はExcelのch数"
                      "(なければ1ch)で確認しています。";
    out.push_back(std::move(finding));
  }
}

// Gives the place of each kind in the finished list, smallest first. Kinds with the same rank keep
// the order in which the checks added them.
int kind_rank(FindingKind kind) {
  switch (kind) {
    case FindingKind::Overlap:
      return 0;
    case FindingKind::OverlapsCut:
      return 1;
    case FindingKind::ConsoleOverlap:
    case FindingKind::ConsoleOverlapsCut:  // after the pairs it counts: the sort is stable
      return 2;
    case FindingKind::UniverseBelowOne:
    case FindingKind::UniverseAbove256:
      return 3;
    case FindingKind::AddressOutOfRange:
      return 4;
    case FindingKind::FootprintAboveUniverse:
      return 5;
    case FindingKind::SpanPast512:
      return 6;
    case FindingKind::DuplicateId:
      return 7;
    case FindingKind::ConsoleIdTaken:
      return 8;
    case FindingKind::UnmatchedType:
      return 9;
    case FindingKind::NoMatching:
      return 10;
  }
  // A value not listed above sorts to the end.
  return 11;
}

// Builds the spans, runs the checks into one list, then sorts and counts it. A null console_patch
// means the workbook is checked on its own. The spans must be complete before sweep, as every
// check reads them from the report.
PreflightReport check(const std::vector<AddressRecord>& records,
                      const console::TypeMatches& type_matches,
                      const addresslist::IdWarnings& id_warnings, const ConsolePatch* console_patch,
                      const PreflightOptions& options) {
  PreflightReport report;
  report.spans.reserve(records.size());
  std::vector<std::size_t> type_of(records.size());
  for (const addresslist::TypeGroup& type : addresslist::group_by_type(records)) {
    // The size before the push is the index this type is about to get, so the name has to be added
    // after its members are marked.
    for (const std::size_t i : type.members) type_of[i] = report.type_names.size();
    report.type_names.push_back(type.type_name);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const AddressRecord& record = records[i];
    const auto match = type_matches.find(record.type_name);
    report.spans.push_back(
        make_span(record, i, type_of[i], match == type_matches.end() ? nullptr : &match->second));
  }

  std::vector<Finding> findings;
  sweep(report, options, findings);
  // Valid only at this point, while findings holds nothing but the overlaps from sweep. With 120
  // pairs and a limit of 50 the message names both numbers.
  if (report.overlap_pairs > findings.size()) {
    Finding cut;
    cut.severity = Severity::Error;
    cut.kind = FindingKind::OverlapsCut;
    cut.message = "チャンネルの重なりが " + std::to_string(report.overlap_pairs) +
                  " 組あります。最初の " + std::to_string(findings.size()) +
                  " 組だけを一覧にしています。";
    findings.push_back(std::move(cut));
  }
  range_checks(report, findings);
  footprints_above_universe(report, type_matches, findings);
  duplicate_ids(report, id_warnings, findings);
  unmatched_types(report, type_matches, findings);
  // Last, so that every check above sees the workbook's own fixtures only.
  if (console_patch != nullptr) {
    detail::add_console_patch(report, *console_patch, type_matches, options, findings);
  }
  // Stable, so that the overlaps keep the order by universe and channel that sweep gave them.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return kind_rank(a.kind) < kind_rank(b.kind);
  });
  // Counted after the last check has run, so findings added for the console patch are included.
  for (const Finding& finding : findings) {
    (finding.severity == Severity::Error ? report.errors : report.warnings) += 1;
  }
  report.findings = std::move(findings);
  return report;
}

}  // namespace

// Without a console patch the comparison with the console's own fixtures is left out.
PreflightReport check_patch(const std::vector<AddressRecord>& records,
                            const console::TypeMatches& type_matches,
                            const addresslist::IdWarnings& id_warnings,
                            const PreflightOptions& options) {
  return check(records, type_matches, id_warnings, nullptr, options);
}

// Passes the patch on by address; check uses it only during the call.
PreflightReport check_patch(const std::vector<AddressRecord>& records,
                            const console::TypeMatches& type_matches,
                            const addresslist::IdWarnings& id_warnings,
                            const ConsolePatch& console_patch, const PreflightOptions& options) {
  return check(records, type_matches, id_warnings, &console_patch, options);
}

}  // namespace plexaro::patch
