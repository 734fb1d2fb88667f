/*
 * Checks how the simulator selects fixtures, stores them as groups and lists the groups. Fixture
 * commands build up a selection, Store Group saves a copy of it under a number, and the result is
 * read back both over the wire with List Group and from the simulator with groups(). A selection
 * therefore has to exist before a store can succeed. The last test passes split words straight to
 * the selection parser, without a connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "commands.h"
#include "raw_client.h"
#include "support/console_sim.h"

namespace plexaro::console_sim_test {
namespace {

using test_support::ConsoleSim;
using test_support::StoredGroup;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::vector<std::string> group_lines(const std::string& reply) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(reply)) {
    // Index 6 is the first character after "Group ", so a digit there marks an entry; the echoed
    // command, the title line and the prompt drop out.
    if (l.starts_with("Group ") && l.size() > 6 && l[6] >= '0' && l[6] <= '9') out.push_back(l);
  }
  return out;
}

TEST(ConsoleSimGroups, StoresTheSelectionAndListsItAmongTheGroupsThatWereThere) {
  ConsoleSim sim(ConsoleSim::Options{}.with_groups({{1, "Front"}, {4, "Back"}}));
  auto client = logged_in(sim.port());
  // Info starts 7 characters after Name: the 5 of "Front" and two blanks. The empty item is what
  // the line end before the prompt leaves after splitting.
  EXPECT_THAT(lines_of(client->command("List Group")),
              ElementsAre("Executing : List Group", "\x1b[32m        No.  Name   Info  \x1b[0m",
                          "Group 1 1    Front", "Group 4 4    Back", "", " [Fixture]>\x1b[K"));

  // Must come before the first Fixture command, as an empty selection is what gets refused.
  EXPECT_THAT(client->command("Store Group 2 \"Empty\" Please"), HasSubstr("NOTHING SELECTED"));
  EXPECT_THAT(client->command("Fixture 1 Thru 3 + 5"), Not(HasSubstr("Error")));
  EXPECT_THAT(client->command("Store Group 2 \"Zeta Spot - FOH 上手\" Please"),
              HasSubstr("stored with 4 fixtures"));
  EXPECT_THAT(
      group_lines(client->command("List Group")),
      ElementsAre("Group 1 1    Front", "Group 2 2    Zeta Spot - FOH 上手", "Group 4 4    Back"));

  // A selection adds to the one held until ClearSelection; storing at a taken number replaces
  // the group.
  client->command("Fixture 9");
  // Storing does not clear the selection: 9 joins 1, 2, 3 and 5, which were stored as group 2
  // before.
  client->command("Store Group 3 \"Both\" Please");
  EXPECT_THAT(client->command("ClearSelection"), Not(HasSubstr("Error")));
  // A fixture named twice is held once, so group 4 ends up with 7 alone.
  client->command("Fixture 7 + 7");
  client->command("Store Group 4 \"Back\" Please");
  EXPECT_THAT(
      sim.groups(),
      ElementsAre(StoredGroup{1, "Front", {}}, StoredGroup{2, "Zeta Spot - FOH 上手", {1, 2, 3, 5}},
                  StoredGroup{3, "Both", {1, 2, 3, 5, 9}}, StoredGroup{4, "Back", {7}}));
}

TEST(ConsoleSimGroups, ListsInTheEarlierLayoutWhenAsked) {
  auto options = ConsoleSim::Options{}.with_groups({{1, "Front"}, {4, "Back"}});
  options.extra_args = {"--layout", "two-blank"};
  ConsoleSim sim(options);
  auto client = logged_in(sim.port());
  // In this layout the first number is the position in the list and the second is the group's own:
  // "Back" is second but has number 4. In the titled layout both are the group number.
  EXPECT_THAT(group_lines(client->command("List Group")),
              ElementsAre("Group 1 1 Front", "Group 2 4 Back"));
}

TEST(ConsoleSimGroups, AnEmptyGroupTableIsNothingFound) {
  ConsoleSim sim;
  auto client = logged_in(sim.port());
  EXPECT_THAT(lines_of(client->command("List Group")),
              ElementsAre("Executing : List Group", "WARNING, NO OBJECTS FOUND FOR LIST", "",
                          " [Fixture]>\x1b[K"));
}

TEST(ConsoleSimGroups, AQuotedNameIsANameEvenWhenItReadsAsAKeyword) {
  ConsoleSim sim;
  auto client = logged_in(sim.port());
  // One selection serves all the cases; without it they would be refused for having nothing
  // selected.
  client->command("Fixture 1");
  const struct {
    const char* line;
    const char* reply;  // what the reply holds
  } cases[] = {
      {"Store Group 1 \"Please\" Please", "Group 1 'Please' stored"},
      {"Store Group 2 \"Please\"", "Group 2 'Please' stored"},
      {"Store Group 3 \"please\" Please", "Group 3 'please' stored"},
      {"Store Group 4 \"Group\" Please", "Group 4 'Group' stored"},
      {"Store Group 5 Please", "Group 5 'Group 5' stored"},
      {"Store Group 6 \"A\" \"Please\"", "Error #72"},  // a second name, no keyword
  };
  for (const auto& c : cases) {
    EXPECT_THAT(client->command(c.line), HasSubstr(c.reply)) << c.line;
  }
  // Five groups from six lines: the one with two quoted names stored nothing.
  EXPECT_THAT(sim.groups(),
              ElementsAre(StoredGroup{1, "Please", {1}}, StoredGroup{2, "Please", {1}},
                          StoredGroup{3, "please", {1}}, StoredGroup{4, "Group", {1}},
                          StoredGroup{5, "Group 5", {1}}));
}

TEST(ConsoleSimGroups, StoreRefusedFaultStoresNothing) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"store-refused"}));
  auto client = logged_in(sim.port());
  // With a fixture selected, the refusal below must come from the fault and not from an empty
  // selection.
  client->command("Fixture 1");
  EXPECT_THAT(client->command("Store Group 1 \"A\" Please"), HasSubstr("Error #41"));
  EXPECT_THAT(sim.groups(), IsEmpty());
  EXPECT_THAT(group_lines(client->command("List Group")), IsEmpty());
}

TEST(ConsoleSimGroups, ReadsSelectionCommands) {
  std::vector<std::int64_t> one_to_99999(99999);
  // Fills in 1 to 99999, the expected answer for the repeated range below.
  std::iota(one_to_99999.begin(), one_to_99999.end(), 1);
  const struct {
    std::string text;
    std::optional<std::vector<std::int64_t>> ids;
  } cases[] = {
      {"1 Thru 3 + 5 + 7 Thru 9", std::vector<std::int64_t>{1, 2, 3, 5, 7, 8, 9}},
      {"801", std::vector<std::int64_t>{801}},
      {"5 + 5 Thru 6", std::vector<std::int64_t>{5, 6}},
      {"9 thru 7", std::vector<std::int64_t>{7, 8, 9}},
      {"", std::nullopt},
      {"1 Thru", std::nullopt},
      {"1 +", std::nullopt},
      {"1 2", std::nullopt},
      {"Spot", std::nullopt},
      {"0", std::nullopt},
      {"1 Thru 99999 + 1 Thru 99999", one_to_99999},
      {"1 Thru 99999 + 100001 Thru 100002",
       std::nullopt},  // more fixtures than one selection holds
  };
  for (const auto& c : cases) {
    // The result is sorted and free of duplicates, and a reversed range such as 9 thru 7 reads as
    // 7, 8, 9. Repeating 1 Thru 99999 still gives 99,999 fixtures, but adding 100001 and 100002
    // makes 100,001, one more than the 100,000 a selection may hold.
    EXPECT_EQ(console_sim::parse_selection(console_sim::split_words(c.text)), c.ids) << c.text;
  }
  // A line of many ranges is refused on its count of numbers, not held whole first.
  std::string many = "1 Thru 99999";
  // Gives 21 ranges that name 2,099,979 numbers but just 99,999 different fixtures, so a limit on
  // distinct fixtures alone would let the line through.
  for (int i = 0; i < 20; ++i) many += " + 1 Thru 99999";
  EXPECT_EQ(console_sim::parse_selection(console_sim::split_words(many)), std::nullopt);
}

}  // namespace
}  // namespace plexaro::console_sim_test
