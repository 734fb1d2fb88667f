// The patch check: clashes, range errors, footprints and the universe summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "patch/preflight.h"
#include "preflight_support.h"

namespace plexaro::patch {
namespace {

using addresslist::AddressRecord;
using test_support::entry;
using test_support::fixture;
using test_support::of_kind;

// (first fixture, second fixture, first shared channel, last shared channel) by record index.
using Pair = std::tuple<std::size_t, std::size_t, std::int64_t, std::int64_t>;

// Brings overlaps into a form that can be compared: a finding refers to spans, each span leads
// back to its record, and the smaller record index goes first. The result therefore does not
// depend on the order in which the check meets the fixtures. A set hides a pair that is reported
// twice, so the count needs its own check.
std::set<Pair> overlap_pairs(const PreflightReport& report) {
  std::set<Pair> pairs;
  for (const Finding* f : of_kind(report, FindingKind::Overlap)) {
    EXPECT_EQ(f->severity, Severity::Error);
    const std::size_t a = report.spans[f->fixtures.at(0)].record_index;
    const std::size_t b = report.spans[f->fixtures.at(1)].record_index;
    // Every overlap finding must carry its shared channels, as both optionals are read without a
    // test.
    pairs.emplace(std::min(a, b), std::max(a, b), *f->shared_first, *f->shared_last);
  }
  return pairs;
}

struct OverlapCase {
  const char* label;
  std::vector<AddressRecord> records;
  std::set<Pair> expected;
};

TEST(PreflightOverlap, FindsEachSharingPairOnceWithItsChannels) {
  // In the pairwise case the spans are 8-17, 1-10 and 5-14, which gives the shared ranges 8-10,
  // 5-10 and 8-14. Adjacent spans end at 16 and begin at 17, so they share nothing.
  const OverlapCase cases[] = {
      {"adjacent spans", {fixture("A", 16, 1, 1, 1), fixture("A", 16, 2, 1, 17)}, {}},
      {"one shared channel",
       {fixture("A", 16, 1, 1, 1), fixture("B", 4, 2, 1, 16)},
       {{0, 1, 16, 16}}},
      {"one inside another", {fixture("A", 32, 1, 1, 1), fixture("B", 4, 2, 1, 5)}, {{0, 1, 5, 8}}},
      {"three overlapping pairwise",
       {fixture("A", 10, 1, 1, 8), fixture("A", 10, 2, 1, 1), fixture("A", 10, 3, 1, 5)},
       {{0, 1, 8, 10}, {1, 2, 5, 10}, {0, 2, 8, 14}}},
      {"identical spans",
       {fixture("A", 4, 1, 2, 100), fixture("A", 4, 2, 2, 100)},
       {{0, 1, 100, 103}}},
      {"same address in two universes", {fixture("A", 8, 1, 1, 1), fixture("A", 8, 2, 2, 1)}, {}},
      {"zero channels inside another", {fixture("A", 8, 1, 1, 1), fixture("A", 0, 2, 1, 3)}, {}},
      {"clash in universe 0 still shown",
       {fixture("A", 2, 1, 0, 1), fixture("A", 2, 2, 0, 2)},
       {{0, 1, 2, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // No matches are passed, so each width comes from the fixture's channel count.
    const auto report = check_patch(c.records, {}, {});
    EXPECT_EQ(overlap_pairs(report), c.expected);
    // The report's own count would show a pair found twice, which the set above cannot.
    EXPECT_EQ(report.overlap_pairs, c.expected.size());
  }
}

TEST(PreflightOverlap, MessageNamesBothFixturesAndTheSharedChannels) {
  // The spans are 2.001-2.016 and 2.010-2.021, so they share 2.010-2.016, which is 7 channels.
  auto a = fixture("Spot", 16, 101, 2, 1);
  a.fixture_name_raw = "Spot (16ch) 1";
  auto b = fixture("Wash", 12, 201, 2, 10);
  b.fixture_name_raw = "Wash (12ch) 1";
  const auto report = check_patch({a, b}, {}, {});
  const auto overlaps = of_kind(report, FindingKind::Overlap);
  ASSERT_EQ(overlaps.size(), 1u);
  EXPECT_EQ(overlaps[0]->message,
            "'Spot (16ch) 1' (ID 101, 2.001) と 'Wash (12ch) 1' (ID 201, 2.010) がチャンネル "
            "2.010-2.016 (7ch) を共有しています。");
}

// The sweep against every pair compared by hand, on random rigs dense enough to clash often.
TEST(PreflightOverlap, SweepAgreesWithComparingEveryPair) {
  // The fixed seed makes a failing round repeatable on the same build. Other standard libraries
  // may draw different rigs, which does no harm because the expected pairs are computed from the
  // records.
  std::mt19937 random(20260801);
  for (int round = 0; round < 20; ++round) {
    std::vector<AddressRecord> records;
    const int count = 60 + round * 5;
    for (int i = 0; i < count; ++i) {
      // Widths start at 0 and addresses run from -5 to 520, so empty spans and spans over either
      // edge of a universe take part. Three universes keep each one crowded.
      records.push_back(fixture("T", std::uniform_int_distribution<int>(0, 40)(random), i,
                                1 + i % 3, std::uniform_int_distribution<int>(-5, 520)(random)));
    }
    std::set<Pair> expected;
    for (std::size_t i = 0; i < records.size(); ++i) {
      for (std::size_t j = i + 1; j < records.size(); ++j) {
        const auto& x = records[i];
        const auto& y = records[j];
        if (x.universe != y.universe || *x.channel_count == 0 || *y.channel_count == 0) continue;
        // Two inclusive ranges share from the later start to the earlier end: 8-17 and 5-14 share
        // 8-14. If the start comes out past the end, they share nothing.
        const std::int64_t lo = std::max(x.address, y.address);
        const std::int64_t hi =
            std::min(x.address + *x.channel_count - 1, y.address + *y.channel_count - 1);
        if (lo <= hi) expected.emplace(i, j, lo, hi);
      }
    }
    // The default options apply, and listed findings are compared, so these rigs have to stay
    // below the default cap on listed overlaps.
    const auto report = check_patch(records, {}, {});
    ASSERT_EQ(overlap_pairs(report), expected) << "round " << round;
  }
}

TEST(PreflightOverlap, ListsUpToTheCapAndCountsTheRest) {
  std::vector<AddressRecord> records;
  // Five fixtures on the same four channels clash in 5 * 4 / 2 = 10 pairs.
  for (int i = 0; i < 5; ++i) records.push_back(fixture("A", 4, i, 1, 1));
  PreflightOptions options;
  options.max_overlap_findings = 3;
  const auto report = check_patch(records, {}, {}, options);
  EXPECT_EQ(report.overlap_pairs, 10u);
  EXPECT_EQ(of_kind(report, FindingKind::Overlap).size(), 3u);
  const auto cut = of_kind(report, FindingKind::OverlapsCut);
  ASSERT_EQ(cut.size(), 1u);
  // The note about the cut is an error like the overlaps it stands for.
  EXPECT_EQ(cut[0]->severity, Severity::Error);
  // The message gives the full number of pairs, 10, and not the 7 that were left off the list.
  EXPECT_NE(cut[0]->message.find("10 組"), std::string::npos);
}

// One record with the exact kinds of finding it must raise, in the order of the report.
struct RangeCase {
  const char* label;
  AddressRecord record;
  std::vector<FindingKind> expected;
  const char* in_message;  // a piece of the first finding's message, or nullptr
};

TEST(PreflightRange, UniverseAddressAndTheEndOfTheUniverse) {
  // Sixteen channels from 497 end on 512 and pass; from 498 they end on 513, one too far. A start
  // at 513 is reported only as a bad address and not also as a span past 512. A bad universe does
  // not hide a bad address, as the last case shows.
  const RangeCase cases[] = {
      {"universe 0", fixture("A", 1, 7, 0, 1), {FindingKind::UniverseBelowOne}, "0.001"},
      {"universe -1", fixture("A", 1, 7, -1, 1), {FindingKind::UniverseBelowOne}, "ユニバース -1"},
      {"universe 256", fixture("A", 1, 7, 256, 1), {}, nullptr},
      {"universe 257",
       fixture("A", 1, 7, 257, 1),
       {FindingKind::UniverseAbove256},
       "ユニバース 257 "},
      // Far past anything the patch file's integer can hold.
      {"universe 2^62",
       fixture("A", 1, 7, std::int64_t{1} << 62, 1),
       {FindingKind::UniverseAbove256},
       "ユニバース 4611686018427387904 "},
      {"address 0", fixture("A", 1, 7, 1, 0), {FindingKind::AddressOutOfRange}, "開始アドレス 0 "},
      {"address 513", fixture("A", 1, 7, 1, 513), {FindingKind::AddressOutOfRange}, "1.513"},
      {"last channel 512", fixture("A", 16, 7, 1, 497), {}, nullptr},
      {"1ch at 512", fixture("A", 1, 7, 1, 512), {}, nullptr},
      {"last channel 513",
       fixture("A", 16, 7, 1, 498),
       {FindingKind::SpanPast512},
       "1.498-1.513 を使い、512を1チャンネル超えています"},
      {"universe 0 and address 600",
       fixture("A", 1, 7, 0, 600),
       {FindingKind::UniverseBelowOne, FindingKind::AddressOutOfRange},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The type is matched, so no warning about matching joins the list. Its footprint is empty, so
    // the width still comes from the record's channel count.
    const auto report = check_patch({c.record}, {{"A", entry(1, "A", "")}}, {});
    std::vector<FindingKind> kinds;
    for (const auto& f : report.findings) {
      EXPECT_EQ(f.severity, Severity::Error);
      EXPECT_EQ(f.fixtures, std::vector<std::size_t>{0});
      EXPECT_NE(f.message.find("'A 7' (ID 7, "), std::string::npos) << f.message;
      kinds.push_back(f.kind);
    }
    EXPECT_EQ(kinds, c.expected);
    // The cases without findings have no message to look into, and the kinds are already compared
    // above.
    if (c.in_message != nullptr && !report.findings.empty()) {
      EXPECT_NE(report.findings[0].message.find(c.in_message), std::string::npos)
          << report.findings[0].message;
    }
  }
}

// The first two optionals are the possible sources of a width, and the last two fields are the
// width and source the check must settle on.
struct FootprintCase {
  const char* label;
  std::optional<std::string> dmx_footprint;  // nullopt: the type has no match
  std::optional<std::int64_t> channel_count;
  std::int64_t footprint;
  FootprintSource source;
};

TEST(PreflightFootprint, FromTheMatchThenTheChannelCountThenOne) {
  // Only a footprint that reads as a whole number wins, so "16.0" falls back to the count. A
  // negative footprint is taken as zero channels and still counts as coming from the match.
  const FootprintCase cases[] = {
      {"match wins over the count", "16", 12, 16, FootprintSource::Match},
      {"full-width digits", "１６", std::nullopt, 16, FootprintSource::Match},
      {"footprint not a number", "16.0", 12, 12, FootprintSource::ChannelCount},
      {"empty footprint", "", 8, 8, FootprintSource::ChannelCount},
      {"type not matched", std::nullopt, 8, 8, FootprintSource::ChannelCount},
      {"nothing known", "abc", std::nullopt, 1, FootprintSource::Fallback},
      {"unmatched, no count", std::nullopt, std::nullopt, 1, FootprintSource::Fallback},
      {"zero channels", "0", 12, 0, FootprintSource::Match},
      {"negative takes none", "-3", 12, 0, FootprintSource::Match},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // "Other" keeps the matches from being empty, so a case without a footprint tests one
    // unmatched type and not a check without any matching.
    console::TypeMatches matches{{"Other", entry(2, "Other", "1")}};
    if (c.dmx_footprint) matches["A"] = entry(1, "A", *c.dmx_footprint);
    const auto report = check_patch({fixture("A", c.channel_count, 1, 1, 10)}, matches, {});
    ASSERT_EQ(report.spans.size(), 1u);
    EXPECT_EQ(report.spans[0].footprint, c.footprint);
    EXPECT_EQ(report.spans[0].source, c.source);
    // The last channel is inclusive, so 16 channels from 10 end on 25. With zero channels it is 9,
    // one before the start.
    EXPECT_EQ(report.spans[0].last, 10 + c.footprint - 1);
  }
}

// A console type of more channels than a universe has: said once for the workbook type that
// is matched to it, in place of one "past 512" per fixture.
TEST(PreflightFootprint, AboveAUniverseIsSaidOnceForTheType) {
  // The Huge records claim 16 channels in the workbook, but the matched footprint of 30000 takes
  // precedence.
  const std::vector<AddressRecord> records = {fixture("Huge", 16, 1, 1, 1),
                                              fixture("Huge", 16, 2, 2, 1),
                                              fixture("Spot", 600, 3, 3, 1)};  // unmatched
  const console::TypeMatches matches = {{"Huge", entry(9, "Huge Bar", "30000")},
                                        {"Edge", entry(2, "Edge", "512")}};
  const auto report = check_patch(records, matches, {});
  const auto huge = of_kind(report, FindingKind::FootprintAboveUniverse);
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_EQ(huge[0]->severity, Severity::Error);
  EXPECT_EQ(huge[0]->type_name, "Huge");
  EXPECT_EQ(huge[0]->fixtures, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(huge[0]->message,
            "'Huge' (No.9 Huge Bar) のDMXFootprint 30000ch は1ユニバースの512chを超えるため、"
            "パッチできません。 (2台)");
  // The workbook's own count of 600 is no console type: that fixture runs past 512 as before.
  const auto past = of_kind(report, FindingKind::SpanPast512);
  // Exactly one finding also shows that the two Huge fixtures do not get a past-512 error on top
  // of the one for their type.
  ASSERT_EQ(past.size(), 1u);
  EXPECT_EQ(past[0]->fixtures, std::vector<std::size_t>{2});

  // A footprint of 512 from address 1 fills the universe to its last channel and is no error.
  const auto edge = check_patch({fixture("Edge", 1, 1, 1, 1)}, matches, {});
  EXPECT_TRUE(of_kind(edge, FindingKind::FootprintAboveUniverse).empty());
  EXPECT_EQ(edge.errors, 0u);
}

// The expected summaries list universe, fixtures, used channels, free channels, largest free run
// and shared channels.
struct SummaryCase {
  const char* label;
  std::vector<AddressRecord> records;
  std::vector<UniverseSummary> expected;
};

TEST(PreflightSummary, UsedFreeAndTheLargestFreeRun) {
  // With gaps, 1-10, 101-110 and 400-512 use 10 + 10 + 113 = 133 channels, and the largest free
  // run is 111-399, 289 long. In the overlap case 1-10 and 5-14 use 14 channels, 6 of them shared.
  // The fixture at address -1 with four channels reaches 2, so only channels 1 and 2 count.
  const SummaryCase cases[] = {
      {"one fixture", {fixture("A", 16, 1, 1, 1)}, {{1, 1, 16, 496, 496, 0}}},
      {"gaps, the last span cut at 512",
       {fixture("A", 10, 1, 1, 1), fixture("A", 10, 2, 1, 101), fixture("A", 200, 3, 1, 400)},
       {{1, 3, 133, 379, 289, 0}}},
      {"overlap counted once",
       {fixture("A", 10, 1, 1, 1), fixture("A", 10, 2, 1, 5)},
       {{1, 2, 14, 498, 498, 6}}},
      {"only a zero-channel fixture", {fixture("A", 0, 1, 4, 1)}, {{4, 1, 0, 512, 512, 0}}},
      {"full universe", {fixture("A", 512, 1, 1, 1)}, {{1, 1, 512, 0, 0, 0}}},
      {"universes ascending",
       {fixture("A", 1, 1, 3, 512), fixture("A", 1, 2, 1, 1), fixture("A", 4, 3, 0, -1)},
       {{0, 1, 2, 510, 510, 0}, {1, 1, 1, 511, 511, 0}, {3, 1, 1, 511, 511, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(check_patch(c.records, {}, {}).universes, c.expected);
  }
}

// The channels the map paints red come from the check, one set per summary.
TEST(PreflightSummary, SharedChannelsBesideEachUniverse) {
  // The spans 1-10, 5-14 and 10-19 share 5-14 in universe 1. Channel 10 lies in all three but
  // counts once, which gives 10 shared channels.
  const auto report = check_patch({fixture("A", 10, 1, 1, 1), fixture("A", 10, 2, 1, 5),
                                   fixture("A", 10, 3, 1, 10), fixture("A", 8, 4, 2, 509)},
                                  {}, {});
  // Both lists run in parallel, so the same index must mean the same universe.
  ASSERT_EQ(report.shared_channels.size(), report.universes.size());
  SharedChannels expected;
  // Bit 0 stands for channel 1, hence the minus one.
  for (int channel = 5; channel <= 14; ++channel) expected.set(channel - 1);
  EXPECT_EQ(report.shared_channels[0], expected);
  EXPECT_EQ(report.universes[0].shared, 10);
  EXPECT_TRUE(report.shared_channels[1].none());
}

TEST(PreflightIds, RepeatsWithinTheWarnedTypesWhenTheLoadWarned) {
  // Par repeats ID 5 at records 0, 1 and 6 and ID 6 at records 3 and 5; Spot repeats ID 9 at
  // records 2 and 4.
  const std::vector<AddressRecord> records = {
      fixture("Par", 8, 5, 1, 1),  fixture("Par", 8, 5, 1, 9),    fixture("Spot", 16, 9, 2, 1),
      fixture("Par", 8, 6, 1, 17), fixture("Spot", 16, 9, 2, 17), fixture("Par", 8, 6, 1, 25),
      fixture("Par", 8, 5, 1, 33),
  };
  const addresslist::IdWarnings warnings = {{"Par", "ID重複あり: [5, 6] (それぞれ2回以上登場)"}};
  const auto report = check_patch(records, {}, warnings);
  const auto ids = of_kind(report, FindingKind::DuplicateId);
  ASSERT_EQ(ids.size(), 2u);  // Spot's repeat is not in the warnings
  EXPECT_EQ(ids[0]->fixtures, (std::vector<std::size_t>{0, 1, 6}));
  EXPECT_EQ(ids[1]->fixtures, (std::vector<std::size_t>{3, 5}));
  EXPECT_EQ(ids[0]->severity, Severity::Warning);
  EXPECT_EQ(ids[0]->type_name, "Par");
  // The message gives the number of fixtures with the ID, names them with their addresses, and
  // carries the warning text from the load.
  EXPECT_NE(ids[0]->message.find("Fixture ID 5 が3台で重複"), std::string::npos);
  EXPECT_NE(ids[0]->message.find("'Par 5' (ID 5, 1.009)"), std::string::npos);
  EXPECT_NE(ids[0]->message.find("ID重複あり: [5, 6]"), std::string::npos);
}

TEST(PreflightIds, WithoutWarningsEveryRecordIsCompared) {
  // ID 1 is held by a Spot and a Wash. Without warnings to narrow the search, the repeat must be
  // found across types as well.
  const auto clash = check_patch(
      {fixture("Spot", 1, 1, 1, 1), fixture("Wash", 1, 2, 1, 2), fixture("Wash", 1, 1, 1, 3)}, {},
      {});
  const auto ids = of_kind(clash, FindingKind::DuplicateId);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0]->fixtures, (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(
      of_kind(check_patch({fixture("Spot", 1, 1, 1, 1), fixture("Spot", 1, 2, 1, 2)}, {}, {}),
              FindingKind::DuplicateId)
          .empty());
}

TEST(PreflightMatching, NoMatchesSaidOnceUnmatchedTypesEachOnce) {
  const std::vector<AddressRecord> records = {
      fixture("Spot", 16, 1, 1, 1), fixture("Wash", 12, 2, 1, 17), fixture("Wash", 12, 3, 1, 29)};
  // With no matches at all, one general finding replaces a separate one for every type.
  const auto none = check_patch(records, {}, {});
  EXPECT_EQ(of_kind(none, FindingKind::NoMatching).size(), 1u);
  EXPECT_TRUE(of_kind(none, FindingKind::UnmatchedType).empty());

  const auto some = check_patch(records, {{"Spot", entry(1, "Spot", "16")}}, {});
  EXPECT_TRUE(of_kind(some, FindingKind::NoMatching).empty());
  const auto unmatched = of_kind(some, FindingKind::UnmatchedType);
  ASSERT_EQ(unmatched.size(), 1u);
  EXPECT_EQ(unmatched[0]->type_name, "Wash");
  // Both Wash fixtures are gathered in the single finding for their type.
  EXPECT_EQ(unmatched[0]->fixtures, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(unmatched[0]->severity, Severity::Warning);

  // Without records even the missing matching is not reported, since there is nothing to match.
  const auto empty = check_patch({}, {}, {});
  EXPECT_TRUE(empty.findings.empty());
  EXPECT_TRUE(empty.universes.empty());
}

TEST(PreflightReport, ErrorsComeFirstAndAreCounted) {
  // The spans are 1-1, 500-515 and 1-2. The first and third share channel 1, the second runs past
  // 512, and the first two hold the same ID 1.
  const auto report = check_patch(
      {fixture("A", 1, 1, 1, 1), fixture("A", 16, 1, 1, 500), fixture("A", 2, 3, 1, 1)}, {}, {});
  // one overlap, one past 512; a repeated ID and the missing matching
  EXPECT_EQ(report.errors, 2u);
  EXPECT_EQ(report.warnings, 2u);
  // The order is checked as well as the count: both errors stand before both warnings.
  ASSERT_EQ(report.findings.size(), 4u);
  EXPECT_EQ(report.findings[0].kind, FindingKind::Overlap);
  EXPECT_EQ(report.findings[1].kind, FindingKind::SpanPast512);
  EXPECT_EQ(report.findings[2].kind, FindingKind::DuplicateId);
  EXPECT_EQ(report.findings[3].kind, FindingKind::NoMatching);
  EXPECT_EQ(report_headline(report), "エラー 2 件、警告 2 件が見つかりました(3台、1ユニバース)。");
  // A headline without problems needs a matched type here, otherwise the missing matching would
  // count as a warning.
  const auto clean = check_patch({fixture("A", 1, 1, 1, 1)}, {{"A", entry(1, "A", "1")}}, {});
  EXPECT_EQ(report_headline(clean), "問題は見つかりませんでした(1台、1ユニバース)。");
}

TEST(PreflightReport, ExtremeNumbersDoNotWrap) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::int64_t small = std::numeric_limits<std::int64_t>::min();
  // The first fixture would end far past the largest integer and the second one below the
  // smallest, so both ends must stop at the limit.
  const auto report = check_patch({fixture("A", big, 1, 1, big), fixture("A", 0, 2, 1, small),
                                   fixture("A", big, 3, small, small)},
                                  {}, {});
  EXPECT_EQ(report.spans[0].last, big);
  EXPECT_EQ(report.spans[1].last, small);
  // This sum fits, as it comes to -2, so it has to be exact and not held at a limit.
  EXPECT_EQ(report.spans[2].last, small + (big - 1));
  // All three start addresses lie outside 1-512, so clamping the ends must not hide any of them.
  EXPECT_EQ(of_kind(report, FindingKind::AddressOutOfRange).size(), 3u);
}

}  // namespace
}  // namespace plexaro::patch
