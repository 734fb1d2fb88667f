/*
 * Checks the steps that turn address records into console commands without needing a console:
 * planning the groups, handing out their numbers, selecting the fixtures and storing the result.
 * Inputs and exact expected texts stand side by side in tables, since the command line itself is
 * the result that matters. Long selections are read back into IDs, which shows that splitting them
 * loses, adds and reorders nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "patch/patch.h"

namespace plexaro::patch {
namespace {

using addresslist::AddressRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The order in the braces matters: initialisers in a braced list are evaluated from left to right,
// so the name is built from type before type is moved from.
AddressRecord at(std::string type, std::int64_t id, std::string position) {
  return AddressRecord{type + " " + std::to_string(id),
                       std::move(type),
                       std::nullopt,
                       id,
                       1,
                       1,
                       std::move(position)};
}

// IDs are sorted, and neighbours that rise by one become a run. A repeated ID is kept and starts a
// new run: 1, 2, 2, 3 gives "1 Thru 2 + 2 Thru 3". Runs may also cross zero.
TEST(SelectionCommand, SortsAndJoinsRuns) {
  const std::pair<std::vector<std::int64_t>, std::string> cases[] = {
      {{3, 1, 2, 5, 7, 8, 9}, "Fixture 1 Thru 3 + 5 + 7 Thru 9"},
      {{801}, "Fixture 801"},
      {{5, 5, 6}, "Fixture 5 + 5 Thru 6"},
      {{7, 7}, "Fixture 7 + 7"},
      {{1, 2, 2, 3}, "Fixture 1 Thru 2 + 2 Thru 3"},
      {{9, 8, 7, 5, 3, 2, 1}, "Fixture 1 Thru 3 + 5 + 7 Thru 9"},
      {{-1, 0, 1, 10}, "Fixture -1 Thru 1 + 10"},
  };
  for (const auto& [ids, expected] : cases) {
    EXPECT_EQ(build_fixture_selection_command(ids), expected);
  }
}

// A selection too long for one line goes in several, each within the bounds, that together
// select exactly the IDs: every other ID of 120,000 is a 1.2 MB line in one piece.
TEST(SelectionCommand, ALongSelectionGoesInPiecesWithinTheBounds) {
  EXPECT_EQ(build_selection_commands({3, 1, 2, 5}),
            std::vector<std::string>{"Fixture 1 Thru 3 + 5"});
  // The third argument limits how many IDs a line selects, not how many terms it has. The run 1 to
  // 5 is therefore cut after 2 and 4, and the leftover 5 shares a line with 9.
  EXPECT_EQ(build_selection_commands({1, 2, 3, 4, 5, 9}, "List Fixture", 2),
            (std::vector<std::string>{"List Fixture 1 Thru 2", "List Fixture 3 Thru 4",
                                      "List Fixture 5 + 9"}));
  // An ID limit of 0 means none, so the 20 bytes decide here: "Fixture 1 Thru 3" takes 16, and
  // adding " + 7 Thru 9" would make 27.
  EXPECT_EQ(build_selection_commands({1, 2, 3, 7, 8, 9}, "Fixture", 0, 20),
            (std::vector<std::string>{"Fixture 1 Thru 3", "Fixture 7 Thru 9"}));

  // Only odd numbers, so no two are neighbours and each ID has to be a term of its own.
  std::vector<std::int64_t> every_other;
  for (std::int64_t id = 1; id <= 240000; id += 2) every_other.push_back(id);
  const struct {
    std::size_t max_ids;
    const char* word;
  } bounds[] = {{0, "Fixture"}, {1000, "List Fixture"}};
  for (const auto& bound : bounds) {
    const auto commands = build_selection_commands(every_other, bound.word, bound.max_ids);
    ASSERT_GT(commands.size(), 1u);
    std::vector<std::int64_t> selected;
    for (const auto& command : commands) {
      EXPECT_LE(command.size(), kMaxSelectionCommandBytes);
      const std::string head = std::string(bound.word) + " ";
      ASSERT_EQ(command.rfind(head, 0), 0u) << command;
      std::size_t count = 0;
      // Walks through the terms after the command word; the step of 3 is the length of " + ".
      for (std::size_t at = head.size(); at < command.size();) {
        const std::size_t end = command.find(" + ", at);
        const std::string term = command.substr(at, end == std::string::npos ? end : end - at);
        // Without this, stoll would read just the first number of a "1 Thru 3" term and silently
        // drop the rest.
        ASSERT_EQ(term.find("Thru"), std::string::npos) << term;
        selected.push_back(std::stoll(term));
        ++count;
        at = end == std::string::npos ? command.size() : end + 3;
      }
      if (bound.max_ids != 0) {
        EXPECT_LE(count, bound.max_ids);
      }
    }
    // Comparing the whole vectors also catches IDs that are missing, doubled or out of order
    // across the line breaks.
    EXPECT_EQ(selected, every_other);
  }
  // A long run is cut so that each line selects at most its share.
  std::vector<std::int64_t> run(2500);
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<std::int64_t>(i) + 1;
  run.push_back(3000);
  // The 2500 consecutive IDs give two full lines of 1000; the remaining 500 leave room for 3000 on
  // the third.
  EXPECT_EQ(build_selection_commands(run, "List Fixture", 1000),
            (std::vector<std::string>{"List Fixture 1 Thru 1000", "List Fixture 1001 Thru 2000",
                                      "List Fixture 2001 Thru 2500 + 3000"}));
}

TEST(StoreCommand, RemovesDoubleQuotesCrAndLfOnly) {
  EXPECT_EQ(build_store_command(1, "Spot"), "Store Group 1 \"Spot\" Please");
  EXPECT_EQ(build_store_command(12, "Sp\"ot\r\n - F\nO\rH"),
            "Store Group 12 \"Spot - FOH\" Please");
  EXPECT_EQ(build_store_command(3, " ムービング - 下手 'x' "),
            "Store Group 3 \" ムービング - 下手 'x' \" Please");
}

// What a workbook cell can hold (its _x0008_ escapes) must not reach the console's line
// editor: the bytes of the command line exactly.
TEST(StoreCommand, KeepsOnlyWhatMayStandInACommandLine) {
  struct Case {
    const char* what;
    std::string name;
    std::string command;
  };
  // The NUL case passes its length, 13, because a plain literal would end at the NUL. The
  // control-character literals are split where a letter from a to f follows, since a hex escape
  // would otherwise take that letter in as a further digit.
  const Case cases[] = {
      {"backspaces", "Back\b\b\bDelete Fixture 1 Thru 9999",
       "Store Group 7 \"BackDelete Fixture 1 Thru 9999\" Please"},
      {"NUL", std::string("FOH\0;Shutdown", 13), "Store Group 7 \"FOH;Shutdown\" Please"},
      {"an arrow sequence loses its escape", "Spot\x1b[A", "Store Group 7 \"Spot[A\" Please"},
      {"^C ^D ^Z and DEL",
       "a\x03"
       "b\x04"
       "c\x1a"
       "d\x7f"
       "e",
       "Store Group 7 \"abcde\" Please"},
      {"tab, VT, FF and the separators FS..US",
       "a\tb\vc\fd\x1c\x1d\x1e\x1f"
       "e",
       "Store Group 7 \"abcde\" Please"},
      {"C1: NEL and CSI", "a\u0085b\u009bc", "Store Group 7 \"abc\" Please"},
      {"line and paragraph separators", "a\u2028b\u2029c", "Store Group 7 \"abc\" Please"},
      {"an invalid byte becomes U+FFFD, never a bare C1 byte",
       "a\x9b"
       "b",
       "Store Group 7 \"a\uFFFDb\" Please"},
      {"blanks of every kind, format characters and Japanese stay",
       "ムービング\u3000下手\u00a0x\u200dy\uFFFD",
       "Store Group 7 \"ムービング\u3000下手\u00a0x\u200dy\uFFFD\" Please"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(build_store_command(7, c.name), c.command);
  }
}

TEST(Allocate, HandsOutTheSmallestFreeNumberOnce) {
  GroupNumberAllocator used({1, 2, 5});
  std::vector<std::int64_t> numbers;
  for (int i = 0; i < 4; ++i) numbers.push_back(used.allocate());
  EXPECT_THAT(numbers, ElementsAre(3, 4, 6, 7));
  EXPECT_THAT(used.used_numbers(), ElementsAre(1, 2, 3, 4, 5, 6, 7));
  // The argument is a lower bound for the search: 5, 6 and 7 are taken, so 8 follows, while a free
  // 20 is given as asked. Without an argument the search begins at 1 and so returns to 9, and 0 or
  // negative numbers come only on request.
  EXPECT_EQ(used.allocate(5), 8);
  EXPECT_EQ(used.allocate(20), 20);
  EXPECT_EQ(used.allocate(), 9);
  EXPECT_EQ(used.allocate(0), 0);
  EXPECT_EQ(used.allocate(-3), -3);
  EXPECT_EQ(used.allocate(), 10);

  GroupNumberAllocator none({});
  EXPECT_EQ(none.allocate(), 1);
  EXPECT_EQ(none.allocate(), 2);
}

// The console may list numbers far apart and at the very end of the range.
TEST(Allocate, ConsoleNumbersAnywhere) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  GroupNumberAllocator far({-5, 0, 3, kMax - 1, kMax});
  EXPECT_EQ(far.allocate(), 1);
  EXPECT_EQ(far.allocate(), 2);
  EXPECT_EQ(far.allocate(), 4);
  EXPECT_EQ(far.allocate(kMax - 2), kMax - 2);
  // The three highest numbers are now taken. The search does not turn back to the free 5 below its
  // start but throws.
  EXPECT_THROW(far.allocate(kMax - 1), std::overflow_error);
}

// Each type gets a group of all its fixtures, followed by one group per position. A position group
// that would repeat the whole type group is left out. Fixtures without a position are in the type
// group only, so Wash 5 at FOH and Wash 6 without one still give "Wash - FOH" with just 5.
TEST(PlanGroups, TypeGroupsThenTheirPositionGroups) {
  struct Case {
    std::string what;
    std::vector<AddressRecord> records;
    std::vector<PlannedGroup> plan;
  };
  const Case cases[] = {
      {"one position only", {at("Spot", 1, "FOH"), at("Spot", 2, "FOH")}, {{"Spot", {1, 2}}}},
      {"no positions", {at("Spot", 1, ""), at("Spot", 2, "")}, {{"Spot", {1, 2}}}},
      {"two positions plus none",
       {at("Spot", 1, "FOH"), at("Spot", 2, ""), at("Spot", 3, "Truss"), at("Spot", 4, "FOH")},
       {{"Spot", {1, 2, 3, 4}}, {"Spot - FOH", {1, 4}}, {"Spot - Truss", {3}}}},
      {"the skip test counts repeats",
       {at("Spot", 1, "FOH"), at("Spot", 1, "FOH"), at("Spot", 2, "Truss")},
       {{"Spot", {1, 1, 2}}, {"Spot - FOH", {1, 1}}, {"Spot - Truss", {2}}}},
      {"one position under two types, types in first-appearance order",
       {at("Wash", 5, "FOH"), at("Spot", 1, "FOH"), at("Wash", 6, ""), at("Spot", 2, "Side")},
       {{"Wash", {5, 6}},
        {"Wash - FOH", {5}},
        {"Spot", {1, 2}},
        {"Spot - FOH", {1}},
        {"Spot - Side", {2}}}},
      {"positions compared exactly, names kept",
       {at("A\"b", 1, "foh"), at("A\"b", 2, "FOH")},
       {{"A\"b", {1, 2}}, {"A\"b - foh", {1}}, {"A\"b - FOH", {2}}}},
      {"no records", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto plan = plan_groups(c.records);
    // The sizes must agree before the loop, which indexes both plans with the same counter.
    ASSERT_EQ(plan.size(), c.plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].name, c.plan[i].name);
      EXPECT_THAT(plan[i].fixture_ids, ElementsAreArray(c.plan[i].fixture_ids));
    }
  }
}

}  // namespace
}  // namespace plexaro::patch
