/*
 * Checks the steps that turn address records into console groups: planning which groups to make,
 * handing out free group numbers, and writing the select and store commands as text. The tests
 * share no state; each feeds literal input to one function of patch.h and compares the result with
 * values written out by hand. Order matters throughout, both in the planned groups and in the
 * fixture IDs inside them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "patch/patch.h"

namespace plexaro::patch {
namespace {

using addresslist::AddressRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The braced list is evaluated left to right, so the name, "Spot 1" for type Spot and ID 1, is
// built before type is moved from.
AddressRecord at(std::string type, std::int64_t id, std::string position) {
  return AddressRecord{type + " " + std::to_string(id),
                       std::move(type),
                       std::nullopt,
                       id,
                       1,
                       1,
                       std::move(position)};
}

// A run grows only while the next sorted ID is exactly one higher. A repeat therefore starts a new
// run: 5, 5, 6 becomes "5 + 5 Thru 6", with no ID dropped.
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

TEST(StoreCommand, RemovesDoubleQuotesCrAndLfOnly) {
  EXPECT_EQ(build_store_command(1, "Spot"), "Store Group 1 \"Spot\" Please");
  EXPECT_EQ(build_store_command(12, "Sp\"ot\r\n - F\nO\rH"),
            "Store Group 12 \"Spot - FOH\" Please");
  // Outer blanks, single quotes and Japanese text stay as they are.
  EXPECT_EQ(build_store_command(3, " ムービング - 下手 'x' "),
            "Store Group 3 \" ムービング - 下手 'x' \" Please");
}

TEST(Allocate, HandsOutTheSmallestFreeNumberOnce) {
  std::set<std::int64_t> used = {1, 2, 5};
  std::vector<std::int64_t> numbers;
  for (int i = 0; i < 4; ++i) numbers.push_back(allocate(used));
  EXPECT_THAT(numbers, ElementsAre(3, 4, 6, 7));
  EXPECT_THAT(used, ElementsAre(1, 2, 3, 4, 5, 6, 7));
  // The second argument is a floor: 5, 6 and 7 are taken, so 8 comes back. Below, 20 is free and
  // is returned although 9 is smaller.
  EXPECT_EQ(allocate(used, 5), 8);
  EXPECT_EQ(allocate(used, 20), 20);

  std::set<std::int64_t> none;
  EXPECT_EQ(allocate(none), 1);
  EXPECT_EQ(allocate(none), 2);
}

// A position group is left out when it would hold as many fixtures as its type group. In the
// repeats case FOH has two of the type's three entries, so it stays. Fixtures without a position
// count towards the type alone, which is why Wash, with 5 at FOH and 6 nowhere, still gets "Wash -
// FOH".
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
    // Stops here on a size mismatch, as the loop indexes both lists with one counter.
    ASSERT_EQ(plan.size(), c.plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(plan[i].name, c.plan[i].name);
      EXPECT_THAT(plan[i].fixture_ids, ElementsAreArray(c.plan[i].fixture_ids));
    }
  }
}

}  // namespace
}  // namespace plexaro::patch
