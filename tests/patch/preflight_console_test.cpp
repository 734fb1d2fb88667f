// The patch check against what the console already holds: channels shared with console-only
// fixtures, fixture IDs the console uses otherwise, the summary, and the grey console fixtures
// on the map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "patch/map/universe_map.h"
#include "patch/preflight.h"
#include "preflight_support.h"

namespace plexaro::patch {
namespace {

using test_support::entry;
using test_support::fixture;
using test_support::of_kind;
using ::testing::ElementsAre;

// Checks what check_patch() reports when it gets the console's fixtures and type listing along
// with the workbook's records. on_console() builds the console side; fixture() and entry() build
// the records and the type entries. PreflightConsoleTest holds one scenario whose addresses are
// chosen so that neighbours narrowly overlap or narrowly miss. The cap tests bring their own data,
// one set fixed and one random, the latter compared with a plain pairwise search. The map test
// passes the report on through layout_map() and render_map() and reads pixels back.
ConsoleFixture on_console(std::int64_t id, std::optional<std::int64_t> type_no,
                          const std::string& type_text, std::optional<std::int64_t> universe,
                          std::optional<std::int64_t> address) {
  return {.number = id,
          .name = "C" + std::to_string(id),
          .fixture_id = id,
          .channel_id = std::nullopt,
          .fixture_type = type_text,
          .type_no = type_no,
          .patch = "",
          .universe = universe,
          .address = address};
}

class PreflightConsoleTest : public ::testing::Test {
 protected:
  // GoogleTest constructs a new instance for each test, so a test may change these members without
  // affecting the others.
  PreflightConsoleTest() {
    records_ = {
        fixture("Spot", 16, 1, 1, 1),     // on the console as it is
        fixture("Spot", 16, 2, 1, 17),    // the console has it at 1.033
        fixture("Wash", 12, 11, 1, 100),  // the console has it as another type
        fixture("Wash", 12, 12, 2, 1),    // 2.001-2.012 meets console-only 501 on 2.010-2.012
        fixture("Par", 4, 20, 3, 1),      // unmatched: its type cannot be compared
        fixture("Wash", 12, 30, 4, 95),   // 4.095-4.106 meets the long 504 only
    };
    // Par is left out on purpose: it yields the UnmatchedType warning and keeps ID 20 out of the
    // type comparison.
    matches_ = {{"Spot", entry(3, "Zeta Spot", "16")}, {"Wash", entry(5, "Zeta Wash", "12")}};
    // The last argument is the footprint that sizes console fixtures: type 4 stretches 501 over
    // 2.010-2.029. Type 6, used by console fixture 20, is not listed.
    console_.types = {entry(3, "Zeta Spot", "16"), entry(4, "Nova Beam", "20"),
                      entry(5, "Zeta Wash", "12"), entry(7, "Pixel Bar", "100")};
    // IDs 1, 2, 11 and 20 also occur in the workbook; the five from 501 up do not. 502 starts one
    // channel after Wash 12 ends, and 505 ends before Wash 30 begins.
    console_.fixtures = {
        on_console(1, 3, "3 Zeta Spot Std", 1, 1),
        on_console(2, 3, "3 Zeta Spot Std", 1, 33),
        on_console(11, 3, "3 Zeta Spot Std", 1, 100),
        on_console(501, 4, "4 Nova Beam 20CH", 2, 10),
        on_console(502, std::nullopt, "", 2, 13),  // no known type: one channel
        on_console(503, 4, "4 Nova Beam 20CH", std::nullopt, std::nullopt),  // not patched
        on_console(20, 6, "6 LED Par", 3, 1),
        on_console(504, 7, "7 Pixel Bar", 4, 1),  // 4.001-4.100
        on_console(505, std::nullopt, "", 4, 90),
    };
  }

  std::vector<addresslist::AddressRecord> records_;
  console::TypeMatches matches_;
  ConsolePatch console_;
};

TEST_F(PreflightConsoleTest, FindsSharedChannelsAndIdsTakenAndCountsWhatIsAlreadyThere) {
  const PreflightReport report = check_patch(records_, matches_, {}, console_);

  const auto shared = of_kind(report, FindingKind::ConsoleOverlap);
  // Console fixture 11 covers the same channels as Wash 11 but has the same ID, so it counts as a
  // taken ID and not as an overlap.
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0]->severity, Severity::Error);
  EXPECT_EQ(shared[0]->message,
            "'Wash 12' (ID 12, 2.001) がコンソール上の既存機材 'C501' (ID 501, 2.010) とチャンネル "
            "2.010-2.012 (3ch) を共有しています。");
  EXPECT_EQ(shared[1]->message,
            "'Wash 30' (ID 30, 4.095) がコンソール上の既存機材 'C504' (ID 504, 4.001) とチャンネル "
            "4.095-4.100 (6ch) を共有しています。");
  // A finding's fixtures are indexes into report.spans, the workbook's first and the console's
  // second.
  EXPECT_EQ(report.spans[shared[1]->fixtures.at(1)].footprint, 100);

  const auto taken = of_kind(report, FindingKind::ConsoleIdTaken);
  // ID 1 agrees in type and address. ID 20 agrees in address and its type cannot be compared, so
  // neither is reported.
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0]->severity, Severity::Warning);
  EXPECT_EQ(taken[0]->message,
            "'Spot 2' (ID 2, 1.017): コンソールには同じFixture IDの 'C2' (3 Zeta Spot Std, 1.033) "
            "があり、アドレスが異なります。");
  EXPECT_EQ(taken[1]->message,
            "'Wash 11' (ID 11, 1.100): コンソールには同じFixture IDの 'C11' (3 Zeta Spot Std, "
            "1.100) があり、タイプが異なります。");

  // Errors first, then the warnings; the workbook's own checks are untouched.
  std::vector<FindingKind> kinds;
  for (const Finding& f : report.findings) kinds.push_back(f.kind);
  EXPECT_THAT(kinds, ElementsAre(FindingKind::ConsoleOverlap, FindingKind::ConsoleOverlap,
                                 FindingKind::ConsoleIdTaken, FindingKind::ConsoleIdTaken,
                                 FindingKind::UnmatchedType));
  EXPECT_EQ(report.errors, 2u);
  EXPECT_EQ(report.warnings, 3u);

  ASSERT_TRUE(report.console);
  // In order: fixtures on the console, those not in the workbook, workbook fixtures already there,
  // workbook fixtures. Only ID 1 counts as already there; ID 20 does not, as its type is
  // unconfirmed.
  EXPECT_EQ(*report.console, (ConsoleSummary{9, 5, 1, 6}));
  EXPECT_EQ(console_summary_line(report),
            "コンソールと照合: Excelの 6 台中 1 台は、すでにコンソールに同じ機材・同じアドレスで"
            "パッチされています(コンソール上の機材 9 台、うちExcelにないもの 5 台)。");
  EXPECT_EQ(report_headline(report), "エラー 2 件、警告 3 件が見つかりました(6台、4ユニバース)。");

  // Console-only fixtures that are patched follow the workbook's, in listing order.
  std::vector<std::int64_t> console_ids;
  // The workbook's records take the first spans, one each, so console-only spans start at
  // records_.size(). 503 has no address and gets no span, though the summary counts it.
  for (std::size_t i = records_.size(); i < report.spans.size(); ++i) {
    EXPECT_TRUE(report.spans[i].console_only);
    console_ids.push_back(report.spans[i].fixture_id);
  }
  EXPECT_THAT(console_ids, ElementsAre(501, 502, 504, 505));
  EXPECT_EQ(report.spans[records_.size() + 1].footprint, 1);
  EXPECT_EQ(report.spans[records_.size() + 1].source, FootprintSource::Fallback);
  EXPECT_EQ(report.universes.at(1).universe, 2);
  EXPECT_EQ(report.universes.at(1).fixtures, 1);
  EXPECT_EQ(report.universes.at(1).console_fixtures, 2);
  EXPECT_EQ(report.universes.at(1).used, 29);  // 2.001-2.012 and 2.010-2.029 (2.013 inside)

  // Without the console the same workbook gives the check as before.
  const PreflightReport alone = check_patch(records_, matches_, {});
  // Both errors above therefore come from the console comparison alone.
  EXPECT_FALSE(alone.console);
  EXPECT_EQ(console_summary_line(alone), "");
  EXPECT_EQ(alone.spans.size(), records_.size());
  EXPECT_EQ(alone.errors, 0u);
}

// A console that stacks thousands of fixtures on the workbook's channels: the pairs are listed
// up to the cap and counted in one line, as the workbook's own are.
TEST(PreflightConsoleCap, ListsUpToTheCapAndCountsTheRest) {
  std::vector<addresslist::AddressRecord> records;
  for (std::int64_t id = 1; id <= 3; ++id) records.push_back(fixture("Spot", 16, id, 1, 1));
  ConsolePatch console;
  console.types = {entry(3, "Zeta Spot", "16")};
  // IDs from 1001 stay clear of the workbook's 1 to 3, so each of the 3 x 20 = 60 pairs is an
  // overlap between different fixtures.
  for (std::int64_t id = 1001; id <= 1020; ++id) {
    console.fixtures.push_back(on_console(id, 3, "3 Zeta Spot Std", 1, 1));
  }
  PreflightOptions options;
  options.max_overlap_findings = 5;
  const auto report =
      check_patch(records, {{"Spot", entry(3, "Zeta Spot", "16")}}, {}, console, options);
  // The count goes on after the cap has stopped the listing.
  EXPECT_EQ(report.console_overlap_pairs, 60u);
  EXPECT_EQ(of_kind(report, FindingKind::ConsoleOverlap).size(), 5u);
  const auto cut = of_kind(report, FindingKind::ConsoleOverlapsCut);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0]->severity, Severity::Error);
  EXPECT_EQ(cut[0]->message,
            "コンソール上の既存機材とのチャンネルの重なりが 60 組あります。最初の 5 組だけを"
            "一覧にしています。");
  // The workbook's own pairs keep a cap of their own.
  EXPECT_EQ(of_kind(report, FindingKind::Overlap).size(), 3u);
  EXPECT_TRUE(of_kind(report, FindingKind::OverlapsCut).empty());
}

TEST(PreflightConsoleCap, SweepAgreesWithComparingEveryPair) {
  // The fixed seed repeats the same rounds on each run with a given standard library, so a failing
  // round can be reproduced.
  std::mt19937 random(20261231);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<addresslist::AddressRecord> records;
    ConsolePatch console;
    // Footprints of 1, 40 and 0 mix short spans, long ones that reach past several later starts,
    // and a type that gives no channels.
    console.types = {entry(1, "One", "1"), entry(2, "Wide", "40"), entry(3, "None", "0")};
    for (int i = 0; i < 40; ++i) {
      // Addresses from -5 to 520 go past both ends of a 512-channel universe, and a channel count
      // may be 0.
      records.push_back(fixture("T", pick(0, 40), i + 1, 1 + i % 2, pick(-5, 520)));
    }
    for (int i = 0; i < 40 + round; ++i) {
      console.fixtures.push_back(on_console(1000 + i, pick(1, 3), "", 1 + i % 2, pick(1, 520)));
    }
    const auto report = check_patch(records, {}, {}, console);
    using Pair = std::tuple<std::size_t, std::int64_t, std::int64_t, std::int64_t>;
    // The expected pairs are built from the report's own spans, so this tests the overlap search
    // and not how footprints are worked out.
    std::set<Pair> expected;
    for (std::size_t w = 0; w < records.size(); ++w) {
      for (std::size_t c = records.size(); c < report.spans.size(); ++c) {
        const FixtureSpan& a = report.spans[w];
        const FixtureSpan& b = report.spans[c];
        if (a.universe != b.universe || a.empty() || b.empty()) continue;
        // The shared range runs from the later start to the earlier end: 1-12 and 10-29 give
        // 10-12. If lo exceeds hi, nothing is shared.
        const std::int64_t lo = std::max(a.address, b.address);
        const std::int64_t hi = std::min(a.last, b.last);
        if (lo <= hi) expected.emplace(w, b.fixture_id, lo, hi);
      }
    }
    std::set<Pair> found;
    std::vector<std::pair<std::size_t, std::int64_t>> order;
    for (const Finding* f : of_kind(report, FindingKind::ConsoleOverlap)) {
      found.emplace(f->fixtures[0], report.spans[f->fixtures[1]].fixture_id, *f->shared_first,
                    *f->shared_last);
      // Pairs of record index and console start address; the listing must be sorted by the first,
      // then by the second.
      order.emplace_back(f->fixtures[0], report.spans[f->fixtures[1]].address);
    }
    ASSERT_EQ(found, expected) << "round " << round;
    // The sets would hide a pair found twice, but this count would not.
    EXPECT_EQ(report.console_overlap_pairs, expected.size());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "round " << round;
  }
}

TEST_F(PreflightConsoleTest, WithoutTheTypeListingEveryConsoleFixtureTakesOneChannel) {
  // With no listing there are no footprints to look up, so each console fixture falls back to its
  // start channel. 504 then no longer reaches Wash 30 at 4.095.
  console_.types.clear();
  const PreflightReport report = check_patch(records_, matches_, {}, console_);
  const auto shared = of_kind(report, FindingKind::ConsoleOverlap);
  // 501 is now only 2.010, and 504 only 4.001.
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(*shared[0]->shared_first, 10);
  EXPECT_EQ(*shared[0]->shared_last, 10);
}

TEST_F(PreflightConsoleTest, MapDrawsConsoleOnlyFixturesInGreyAndSharedChannelsInRed) {
  const PreflightReport report = check_patch(records_, matches_, {}, console_);
  const MapLayout layout = layout_map(report);
  const Raster raster = render_map(report, layout);
  // Reads a pixel near the slot's lower right corner, not its centre. The slot must exist in the
  // layout, because the result of slot_rect() is dereferenced directly.
  const auto middle = [&](std::int64_t universe, std::int64_t channel) {
    const Rect r = *layout.slot_rect(universe, channel);
    return raster.pixel(r.x + r.w - 3, r.y + r.h - 3);
  };
  EXPECT_EQ(middle(2, 20), kConsoleColour);  // 501 alone
  EXPECT_EQ(middle(2, 11), kSharedColour);   // Wash 12 and 501
  // Wash is the second type to appear in records_, which gives it colour index 1.
  EXPECT_EQ(middle(2, 5), type_colour(1));   // Wash 12 alone, in its type's colour
  EXPECT_EQ(middle(4, 50), kConsoleColour);  // the long 504
  // 501 ends at 2.029, so this slot lies beyond both console fixtures in universe 2.
  EXPECT_NE(middle(2, 40), kConsoleColour);  // nothing there
}

}  // namespace
}  // namespace plexaro::patch
