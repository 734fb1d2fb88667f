// The read-backs: the console's patch list against the patch file, its group list against the
// groups stored, on listings in the console's table layout read as the conversations read them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "patch/console_check.h"

namespace plexaro::patch {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Columns are byte offsets from 0 and must come in ascending order. The resize pads up to the next
// column, so "Name" at 14 ends at 18 and gets 8 blanks before a cell at 26; it would equally cut
// off a text that runs past the next column.
std::string at_columns(const std::vector<std::pair<std::size_t, std::string>>& cells) {
  std::string line;
  for (const auto& [column, text] : cells) {
    line.resize(column, ' ');
    line += text;
  }
  return line;
}

// The offsets must agree with those in row, because a listing's cells have to stand under their
// titles. The ChaId column has a title but row leaves it blank.
const std::string kTitles = at_columns({{14, "Name"},
                                        {26, "FixId"},
                                        {33, "ChaId"},
                                        {40, "FixtureType"},
                                        {64, "Patch"},
                                        {71, "NoParameters"}});

// An empty fix_id repeats the number, and a single blank leaves the FixId column empty, as for a
// fixture that has only a channel ID. The number is padded to five characters, so an id must not
// be longer than that.
std::string row(std::int64_t id, const std::string& type, const std::string& patch,
                const std::string& fix_id = "") {
  const std::string number = std::to_string(id);
  return at_columns({{0, "Fixture " + std::string(5 - number.size(), ' ') + number},
                     {14, "Fix " + number},
                     {26, fix_id.empty() ? number : fix_id},
                     {40, type},
                     {64, patch},
                     {71, "No"}});
}

// Wraps the rows in what a reply carries around a table: the echoed command, colour sequences
// around the titles, an empty line and the prompt.
std::string listing(const std::vector<std::string>& rows) {
  std::string out = "\x1b[0mList Fixture\r\n\x1b[32m" + kTitles + "\x1b[0m\r\n";
  for (const auto& r : rows) out += r + "\r\n";
  return out + "\r\n\x1b[1;36m[Channel]>\x1b[K";
}

addresslist::AddressRecord record(const std::string& type, std::int64_t id, std::int64_t universe,
                                  std::int64_t address) {
  return {type + " " + std::to_string(id), type, 16, id, universe, address, ""};
}

// Type 3 with "Zeta Spot" and "Std" corresponds to "3 Zeta Spot Std" in the listing. "Dim" is left
// out on purpose of the tests that need a record without a match.
const console::TypeMatches kMatches = {{"Spot", {3, "Zeta Spot", "ZS", "Acme", "16", "Std"}},
                                       {"Wash", {5, "Zeta Wash", "ZW", "Acme", "12", "Basic"}}};

// A reply as the import's read-back reads it, then checked: no check where it is no listing.
std::optional<ConsoleCheck> check_patch_reply(
    const std::vector<addresslist::AddressRecord>& records,
    const console::TypeMatches& type_matches, std::string_view reply) {
  // The empty optional separates a reply that is no listing from a listing that confirms nothing.
  const auto listed = console::parse_fixture_listing(reply);
  if (!listed) return std::nullopt;
  return check_console_patch(records, type_matches, *listed);
}

// Likewise for the group conversation's "List Group".
std::optional<ConsoleCheck> check_groups_reply(
    const std::vector<std::pair<std::int64_t, std::string>>& stored, std::string_view reply) {
  const auto listed = console::parse_group_listing(reply);
  if (!listed) return std::nullopt;
  return check_console_groups(stored, *listed);
}

// Fixtures are found by their FixId, then type number and address are compared. Each record stands
// for one outcome, noted beside it.
TEST(PatchCheck, ConfirmsByFixtureIdAndNamesWhatDiffers) {
  const std::vector<addresslist::AddressRecord> records = {
      record("Spot", 1, 1, 1),    // listed as written
      record("Spot", 2, 1, 513),  // the file's address 513 is 2.001 on the console
      record("Spot", 3, 1, 33),   // another type on the console
      record("Wash", 4, 2, 1),    // another address
      record("Wash", 5, 2, 13),   // listed without a patch
      record("Wash", 6, 2, 25),   // not listed
      record("Wash", 7, 2, 37),   // listed under a channel ID only
      record("Dim", 8, 3, 1),     // no match: never written to the file
  };
  // Fixture 7 has a blank FixId, so it counts as not listed although its type and address are
  // right. Fixture 99 is on the console but not in the records, and produces no line in the
  // result.
  const std::string reply = listing({
      row(1, "3 Zeta Spot Std", "1.001"),
      row(2, "3 Zeta Spot Std", "2.001"),
      row(3, "4 Zeta Spot Ext", "1.033"),
      row(4, "5 Zeta Wash Basic", "2.002"),
      row(5, "5 Zeta Wash Basic", ""),
      row(7, "5 Zeta Wash Basic", "2.037", " "),
      row(99, "5 Zeta Wash Basic", "3.001"),
  });
  const auto check = check_patch_reply(records, kMatches, reply);
  ASSERT_TRUE(check.has_value());
  // Seven of the eight records count, since "Dim" has no match. Only fixtures 1 and 2 agree; the
  // second because (1 - 1) * 512 + 513 and 2.001 are both absolute address 513.
  EXPECT_EQ(check->total, 7u);
  EXPECT_EQ(check->ok, 2u);
  EXPECT_FALSE(check->confirmed());
  EXPECT_THAT(patch_check_lines(*check),
              ElementsAre("コンソールで確認: 7 台中 2 台が一致",
                          "Fixture 3 (Spot 3): 期待 No.3 1.033 / コンソール No.4 1.033",
                          "Fixture 4 (Wash 4): 期待 No.5 2.001 / コンソール No.5 2.002",
                          "Fixture 5 (Wash 5): 期待 No.5 2.013 / コンソール No.5 未パッチ",
                          "Fixture 6 (Wash 6): 期待 No.5 2.025 / コンソール 一覧になし",
                          "Fixture 7 (Wash 7): 期待 No.5 2.037 / コンソール 一覧になし"));
}

// An ID written twice is listed twice: every listed line counts, each confirming one fixture,
// in whichever order the console lists them.
TEST(PatchCheck, AnIdWrittenTwiceIsComparedAsASet) {
  // Fixture 24 is written with two different addresses, fixture 25 twice with the same one.
  const std::vector<addresslist::AddressRecord> records = {
      record("Wash", 24, 1, 104), record("Wash", 24, 1, 105), record("Wash", 25, 1, 1),
      record("Wash", 25, 1, 1)};
  const auto both = check_patch_reply(
      records, kMatches,
      listing({row(24, "5 Zeta Wash Basic", "1.105"), row(24, "5 Zeta Wash Basic", "1.104"),
               row(25, "5 Zeta Wash Basic", "1.001"), row(25, "5 Zeta Wash Basic", "1.001")}));
  ASSERT_TRUE(both.has_value());
  EXPECT_TRUE(both->confirmed());
  // One listed line confirms one fixture, not two.
  const auto once = check_patch_reply(
      records, kMatches,
      listing({row(24, "5 Zeta Wash Basic", "1.105"), row(24, "5 Zeta Wash Basic", "1.104"),
               row(25, "5 Zeta Wash Basic", "1.001")}));
  ASSERT_TRUE(once.has_value());
  // The expected and the listed value read the same here. The line is still a mismatch, because
  // the one listed 25 has already confirmed the other record.
  EXPECT_THAT(patch_check_lines(*once),
              ElementsAre("コンソールで確認: 4 台中 3 台が一致",
                          "Fixture 25 (Wash 25): 期待 No.5 1.001 / コンソール No.5 1.001"));
}

// The result is capped at 20 mismatches: 1 summary, 20 fixtures and 1 line for the remaining 5
// make 22 lines.
TEST(PatchCheck, ShowsTwentyMismatchesAndCountsTheRest) {
  std::vector<addresslist::AddressRecord> records;
  for (std::int64_t id = 1; id <= 25; ++id) records.push_back(record("Spot", id, 1, id));
  // The console's warning about no objects is a valid, empty listing, so a check exists and
  // reports all 25 as not listed.
  const auto check = check_patch_reply(
      records, kMatches, "List Fixture\r\nWARNING, NO OBJECTS FOUND FOR LIST\r\n[Channel]>");
  ASSERT_TRUE(check.has_value());
  const auto lines = patch_check_lines(*check);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines.front(), "コンソールで確認: 25 台中 0 台が一致");
  // Index 0 is the summary, so index 20 holds the twentieth mismatch.
  EXPECT_EQ(lines[20], "Fixture 20 (Spot 20): 期待 No.3 1.020 / コンソール 一覧になし");
  EXPECT_EQ(lines.back(), "ほか 5 台");

  // With exactly 20 mismatches there is no rest to count, so the last line drops out and 21
  // remain.
  records.resize(20);
  EXPECT_EQ(
      patch_check_lines(*check_patch_reply(records, kMatches, "WARNING, NO OBJECTS FOUND FOR LIST"))
          .size(),
      21u);
}

TEST(PatchCheck, AllListedIsConfirmedAndAnUnreadableReplyIsNoCheck) {
  const std::vector<addresslist::AddressRecord> records = {record("Spot", 1, 1, 1),
                                                           record("Wash", 2, 1, 17)};
  // The rows come in the reverse order of the records, which must not matter.
  const auto check = check_patch_reply(
      records, kMatches,
      listing({row(2, "5 Zeta Wash Basic", "1.017"), row(1, "3 Zeta Spot Std", "1.001")}));
  ASSERT_TRUE(check.has_value());
  EXPECT_TRUE(check->confirmed());
  EXPECT_THAT(patch_check_lines(*check), ElementsAre("コンソールで確認: 2 台中 2 台が一致"));

  // An empty reply, an error, and a fixture row without a title line above it: none of them is a
  // listing, so no check results, not even a failed one.
  for (const std::string reply :
       {"", "Error #72: COMMAND NOT EXECUTED\r\n", "Fixture 1  1  3 Zeta Spot Std  1.001\r\n"}) {
    EXPECT_EQ(check_patch_reply(records, kMatches, reply), std::nullopt) << reply;
  }
}

// A listed patch whose absolute address does not fit is no patch the file wrote: in 64-bit
// arithmetic that wraps, 36028797018963969.001 was 1.001 and 36028797018963970.001 was 2.001.
TEST(PatchCheck, AListedPatchThatDoesNotFitIsNeverConfirmed) {
  // The next column moves from 71 to 90, because these patch texts are 21 characters long and
  // at_columns would cut them off at 71.
  const std::string titles = at_columns({{14, "Name"},
                                         {26, "FixId"},
                                         {33, "ChaId"},
                                         {40, "FixtureType"},
                                         {64, "Patch"},
                                         {90, "NoParameters"}});
  const auto wide_row = [](std::int64_t id, const std::string& patch) {
    const std::string number = std::to_string(id);
    return at_columns({{0, "Fixture " + number},
                       {14, "Fix " + number},
                       {26, number},
                       {40, "3 Zeta Spot Std"},
                       {64, patch},
                       {90, "No"}});
  };
  // With 512 addresses per universe, 36028797018963968 * 512 is exactly 2^64. Wrapped arithmetic
  // would turn the first row into absolute address 1 and the second into 513, just what records 1
  // and 2 expect.
  const std::string reply =
      "List Fixture\r\n" + titles + "\r\n" + wide_row(1, "36028797018963969.001") + "\r\n" +
      wide_row(2, "36028797018963970.001") + "\r\n" + wide_row(3, "1.033") + "\r\n[Channel]>";
  const auto check = check_patch_reply(
      {record("Spot", 1, 1, 1), record("Spot", 2, 1, 513), record("Spot", 3, 1, 33)}, kMatches,
      reply);
  ASSERT_TRUE(check.has_value());
  EXPECT_THAT(
      patch_check_lines(*check),
      ElementsAre("コンソールで確認: 3 台中 1 台が一致",
                  "Fixture 1 (Spot 1): 期待 No.3 1.001 / コンソール No.3 36028797018963969.001",
                  "Fixture 2 (Spot 2): 期待 No.3 2.001 / コンソール No.3 36028797018963970.001"));

  // A record whose address the file cannot hold is never confirmed either.
  const auto too_far = check_patch_reply({record("Spot", 3, 4194305, 33)}, kMatches, reply);
  ASSERT_TRUE(too_far.has_value());
  // (4194305 - 1) * 512 + 33 is 2147483681, more than a signed 32-bit number can hold. The
  // expected value is still printed from the record as given.
  EXPECT_THAT(patch_check_lines(*too_far),
              ElementsAre("コンソールで確認: 1 台中 0 台が一致",
                          "Fixture 3 (Spot 3): 期待 No.3 4194305.033 / コンソール No.3 1.033"));
}

// Groups are looked up by number and then compared by name. "Wash" is listed as group 3, which
// does not help the stored group 4.
TEST(GroupCheck, ConfirmsNumberAndNameAsStored) {
  const std::string reply =
      "List Group\r\n"
      "          No.  Name          Info  \r\n"
      "Group   1 1    Spot\r\n"
      "Group   2 2    Say hi\r\n"
      "Group   3 3    Wash\r\n"
      "Group  12 12\r\n"
      "[Channel]>";
  // Names are given as planned, before the quotes are taken out for the command line. So Say "hi"
  // agrees with the listed Say hi, and the empty name of group 12 agrees with a row without a
  // name; with group 1 that makes three.
  const std::vector<std::pair<std::int64_t, std::string>> stored = {
      {1, "Spot"}, {2, "Say \"hi\""}, {3, "Spot - FOH"}, {4, "Wash"}, {12, ""}};
  const auto check = check_groups_reply(stored, reply);
  ASSERT_TRUE(check.has_value());
  EXPECT_THAT(group_check_lines(*check), ElementsAre("コンソールで確認: 5 個中 3 個のGroupを確認",
                                                     "Group 3: 期待 Spot - FOH / コンソール Wash",
                                                     "Group 4: 期待 Wash / コンソール 一覧になし"));
  // An echo and a prompt without titles are no listing, while the warning below counts as an empty
  // one, with 0 of 5 confirmed.
  EXPECT_EQ(check_groups_reply(stored, "\x1b[0mList Group\r\n[Channel]>"), std::nullopt);
  const auto none = check_groups_reply(stored, "WARNING, NO OBJECTS FOUND FOR LIST\r\n");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->ok, 0u);
  EXPECT_EQ(none->total, 5u);
}

}  // namespace
}  // namespace plexaro::patch
