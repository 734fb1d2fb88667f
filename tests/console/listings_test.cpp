// The two listing parsers: which lines count and how a fixture-type line falls into columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "entry_printer.h"

namespace plexaro::console {

namespace {

// Checks the two parsers that turn listing text into data: parse_fixturetype_text, which gives
// entries in listing order, and parse_group_numbers, which gives a set of numbers. Parameter
// tables cover single lines, with an empty expected value meaning that the line is skipped without
// an error. Two further tests join several lines, to show that other text is ignored and that each
// kind of line break separates records. This helper builds the expected entries, and a mismatch is
// printed through PrintTo from entry_printer.h.
FixtureTypeEntry entry(std::int64_t no, std::string long_name, std::string short_name,
                       std::string manufacturer, std::string footprint, std::string mode) {
  // The order must match the fields of FixtureTypeEntry. All five texts have the same type, so
  // swapping two of them would still compile and merely shift the expected columns.
  return {no,
          std::move(long_name),
          std::move(short_name),
          std::move(manufacturer),
          std::move(footprint),
          std::move(mode)};
}

struct FixtureLineCase {
  const char* name;
  std::string line;
  // Holds at most one entry in this table. It is a vector because the parser returns a list, and
  // an empty one stands for a skipped line.
  std::vector<FixtureTypeEntry> expected;
};

class FixtureTypeLine : public ::testing::TestWithParam<FixtureLineCase> {};

TEST_P(FixtureTypeLine, Parses) {
  EXPECT_EQ(parse_fixturetype_text(GetParam().line), GetParam().expected);
}

// Shared by the single-line table and the whole-listing test, so both expect the same entry from
// the same line.
const auto spot_alpha = entry(12, "Spot Alpha", "SpA", "Maker One", "16", "Mode 1");

// After the word and the number, columns are split at runs of two or more white-space characters.
// In worked_example they are 12, Spot Alpha, SpA, Maker One, MkO, 16, 0, Mode 1, Yes; the entry
// takes columns 2, 3, 4, 6 and 8. With the short name blank, four blanks form one separator, so
// column 6 is now 0 and column 8 is Yes. A single blank never splits, which keeps "Spot Alpha"
// whole.
INSTANTIATE_TEST_SUITE_P(
    Lines, FixtureTypeLine,
    ::testing::Values(
        FixtureLineCase{"worked_example",
                        "FixtureType 12  12  Spot Alpha  SpA  Maker One  MkO  16  0  Mode 1  Yes",
                        {spot_alpha}},
        // The blank short-name column leaves no column of its own: the rest moves left.
        FixtureLineCase{"blank_column_shifts",
                        "FixtureType 12  12  Spot Alpha    Maker One  MkO  16  0  Mode 1  Yes",
                        {entry(12, "Spot Alpha", "Maker One", "MkO", "0", "Yes")}},
        FixtureLineCase{
            "name_only", "FixtureType 5  5  Dimmer", {entry(5, "Dimmer", "", "", "", "")}},
        FixtureLineCase{"columns_past_the_ninth_ignored",
                        "FixtureType 1  1  A  B  C  D  E  F  G  H  I  J",
                        {entry(1, "A", "B", "C", "E", "G")}},
        // Tabs, no-break and ideographic spaces are white space like the blank; trailing
        // white space goes before the shape test.
        FixtureLineCase{"unicode_white_space",
                        "FixtureType\t7\u3000\u30007\u00a0\u00a0Wash Beam\t\tWB  Maker\u3000 \t",
                        {entry(7, "Wash Beam", "WB", "Maker", "", "")}},
        FixtureLineCase{"full_width_digits",
                        "FixtureType \uff11\uff12  x  Spot",
                        {entry(12, "Spot", "", "", "", "")}},
        FixtureLineCase{"japanese_names",
                        "FixtureType 3  3  スポット 1  SP  メーカー  MK  20",
                        {entry(3, "スポット 1", "SP", "メーカー", "20", "")}},
        FixtureLineCase{"leading_blank_skipped", " FixtureType 12  12  Spot Alpha", {}},
        FixtureLineCase{"other_case_skipped", "Fixturetype 12  12  Spot Alpha", {}},
        FixtureLineCase{"ends_after_number_skipped", "FixtureType 12", {}},
        FixtureLineCase{"ends_after_number_and_blanks_skipped", "FixtureType 12   \t", {}},
        FixtureLineCase{"no_space_after_word_skipped", "FixtureType12  12  Spot", {}},
        FixtureLineCase{"letters_after_digits_skipped", "FixtureType 12a  12  Spot", {}},
        FixtureLineCase{
            "number_beyond_64_bits_skipped", "FixtureType 99999999999999999999  1  Spot", {}},
        FixtureLineCase{"empty_reply", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixtureTypeListing, KeepsListingOrderAndSkipsOtherLines) {
  // The reply starts with a UTF-8 byte order mark, followed by a command echo, a title line and,
  // between the entries, a prompt. None of these has the shape of an entry, so two entries remain.
  // No 12 stays ahead of No 2 because the parser does not sort.
  const std::string reply =
      "\xEF\xBB\xBFList FixtureType\r\n"
      "No   Name   Short\r\n"
      "FixtureType 12  12  Spot Alpha  SpA  Maker One  MkO  16  0  Mode 1  Yes\r\n"
      "[Fixture]>\r\n"
      "FixtureType 2  2  Dimmer  Dim  Generic  Gen  1  4  Mode 0  Yes\r\n";
  EXPECT_EQ(parse_fixturetype_text(reply),
            (std::vector<FixtureTypeEntry>{spot_alpha,
                                           entry(2, "Dimmer", "Dim", "Generic", "1", "Mode 0")}));
}

// CR LF, LF CR (the console's own), LF and CR end a line, so text after them never leaks into
// the previous line's last column nor hides a line that follows.
TEST(ReplyLines, EveryConsoleLineEndEndsALine) {
  for (const std::string sep : {"\r\n", "\n\r", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(sep));
    const std::string fixtures = "FixtureType 1  1  A  a  M" + sep + "FixtureType 2  2  B  b  N" +
                                 sep + "FixtureType 3  3  C";
    EXPECT_EQ(parse_fixturetype_text(fixtures),
              (std::vector<FixtureTypeEntry>{entry(1, "A", "a", "M", "", ""),
                                             entry(2, "B", "b", "N", "", ""),
                                             entry(3, "C", "", "", "", "")}));
    // A group line that a line end ends right after its number is a group without a name.
    const std::string groups = "Group 1 4 Front" + sep + "Group 2 5" + sep + "Group 3 6 Back";
    EXPECT_EQ(parse_group_numbers(groups), (std::set<std::int64_t>{4, 5, 6}));
  }
}

// Other separators belong to the text they stand in: a name that holds one and then the shape of
// a listing row stays one name, and no row the console never listed appears.
TEST(ReplyLines, OtherSeparatorsStayInsideANameThatLooksLikeARow) {
  const std::string titles = "            Name         FixId  ChaId  FixtureType   Patch\n\r";
  for (const std::string sep : {"\v", "\f", "\x1c", "\x1d", "\x1e", "\u0085", "\u2028", "\u2029"}) {
    SCOPED_TRACE(::testing::PrintToString(sep));
    const std::string fixtures = titles + "Fixture 1   Dim 1" + sep +
                                 "Fixture 2 Dim 2  2             1 Dimmer      1.002\n\r"
                                 "Fixture 3   Dim 3        3             1 Dimmer      1.003\n\r";
    const auto listed = parse_fixture_listing(fixtures);
    ASSERT_TRUE(listed.has_value());
    for (const auto& entry : *listed) EXPECT_NE(entry.fixture_id, std::optional<std::int64_t>(2));

    const std::string groups =
        "        No.  Name        Info\n\rGroup 7 7    Front" + sep + "Group 50 50 Fake\n\r";
    const auto group_listing = parse_group_listing(groups);
    ASSERT_TRUE(group_listing.has_value());
    EXPECT_EQ(group_listing->size(), 1u);
    EXPECT_EQ(group_listing->count(50), 0u);
    EXPECT_EQ(parse_group_numbers(groups), (std::set<std::int64_t>{7}));
  }
}

struct GroupCase {
  const char* name;
  std::string reply;
  // A set, so order and repetition in the reply do not matter: groups numbered 7, 7 and 9 give {7,
  // 9}.
  std::set<std::int64_t> expected;
};

class GroupLines : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupLines, Parses) {
  EXPECT_EQ(parse_group_numbers(GetParam().reply), GetParam().expected);
}

// The second number is the one that counts: "Group 2 7 Front" gives 7, and a line with a single
// number gives nothing. The number must be followed by white space or the end of the line, so "7a"
// is refused rather than read as 7. Full-width digits are converted, so １０ becomes 10.
INSTANTIATE_TEST_SUITE_P(
    Lines, GroupLines,
    ::testing::Values(
        GroupCase{"second_number_counts", "Group 2 7 Front", {7}},
        GroupCase{"trailing_blank_is_enough", "Group 2 7 ", {7}},
        GroupCase{"trailing_tab_is_enough", "Group 2 7\t", {7}},
        // A group without a name ends right after its number; it still takes the number.
        GroupCase{"ends_after_second_number", "Group 2 7", {7}},
        GroupCase{"only_one_number", "Group 7 Front", {}},
        GroupCase{"leading_blank", " Group 2 7 Front", {}},
        GroupCase{"other_case", "group 2 7 Front", {}},
        GroupCase{"no_space_after_word", "Group2 7 Front", {}},
        GroupCase{"letters_after_number", "Group 2 7a Front", {}},
        GroupCase{
            "full_width_and_ideographic_space", "Group\u3000\uff12 \uff11\uff10\u3000前", {10}},
        GroupCase{"repeated_number_once", "Group 1 7 A\r\nGroup 2 7 B\r\nGroup 3 9 C\r\n", {7, 9}},
        GroupCase{
            "listing_with_header", "List Group\r\nNo  Name\r\nGroup 1 1 All \r\n[Channel]>", {1}},
        GroupCase{"empty_reply", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plexaro::console
