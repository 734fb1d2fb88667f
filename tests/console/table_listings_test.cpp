// Listings in the console's own table layout: a title line, every value at the column of its
// title, blank cells. Each line is read at the title columns; a listing without blank cells
// gives the same result either way.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "entry_printer.h"

namespace plexaro::console {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the entry type and outside the unnamed namespace below. Without it a failed comparison of
// fixture entries would show no readable fields. An empty optional prints as "-", which keeps a
// missing id apart from an id of 0.
inline void PrintTo(const FixtureListEntry& e, std::ostream* os) {
  const auto opt = [](const std::optional<std::int64_t>& v) {
    return v ? std::to_string(*v) : std::string("-");
  };
  *os << "{" << e.number << ", '" << e.name << "', fix " << opt(e.fixture_id) << ", cha "
      << opt(e.channel_id) << ", '" << e.fixture_type << "' (" << opt(e.type_no) << "), '"
      << e.patch << "' (" << opt(e.universe) << "." << opt(e.address) << ")}";
}

namespace {

// The line end also follows the last line, so a prompt appended to the result stands on a line of
// its own. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string out;
  for (const auto& line : lines) out += line + line_end;
  return out;
}

// Counted from 0, LongName stands at column 20, ShortName at 42, Manufacturer at 64, ShortManu at
// 79, DMXFootprint at 90, Instances at 104, Mode at 115 and Used at 121. The rows below are padded
// to these positions, so a change of spacing here has to be made in every row as well.
const std::string kTypeTitles =
    "               No.  LongName              ShortName             Manufacturer   ShortManu  "
    "DMXFootprint  Instances  Mode  Used  XYZ  Model        RDMFixtureType  ";
// The Mode cell is blank. Between the 1 of Instances and the 0 of Used there are only blanks,
// which the two-blank rule takes as a single gap, so it reads the 0 as the mode.
const std::string kTypeUniversal =
    "FixtureType  1 1    Universal Attributes  Universal Attributes  AutoMA         AutoMA     "
    "0             1                0          [automatic]                  (7)";
const std::string kTypeDimmer =
    "FixtureType  2 2    Dimmer                Dim                   Generic        Generic    "
    "1             1          00    96         [automatic]                  (7)";
const std::string kTypeZeta =
    "FixtureType  3 3    Zeta Spot 575         ZSpot575              Zeta Lighting  ZETA       "
    "16            1          Std   24         [automatic]                  (7)";
// The ShortManu cell is blank. Split at two blanks, the line loses one cell and everything after
// it moves one place left: the footprint is then read from Instances (1) and the mode from Used
// (16).
const std::string kTypeNova =
    "FixtureType  4 4    Nova Beam 7R          NBeam7R               Nova Stage                "
    "20            1          20CH  16         [automatic]                  (7)";
// The two-digit number takes the place of one of the blanks after FixtureType, since the first
// number is right-aligned. LongName therefore still starts at column 20.
const std::string kTypePar =
    "FixtureType 12 12   LED Par 64 RGBW       Par64                 Lumen Works    LUMEN      "
    "8             1          8ch   0          [automatic]                  (7)";

// Changes the first match only, in a copy. If the text is absent, find returns npos and replace
// throws std::out_of_range, so a case whose base row was edited fails instead of testing an
// unchanged line. To keep the later columns in place, the new text needs as many visible
// characters as the old one.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
  line.replace(line.find(from), from.size(), to);
  return line;
}

struct TypeTableCase {
  // Becomes part of the test's name, so it has to be unique among the cases and may hold only
  // letters, digits and underscores.
  const char* name;
  std::string line;
  FixtureTypeEntry by_titles;  // read under the title line
  FixtureTypeEntry by_rule;    // the same line without title line: split at two blanks
};

// The instantiation below registers these tests with the prefix "Lines/", which keeps them apart
// from the plain TEST that uses the same suite name.
class FixtureTypeTable : public ::testing::TestWithParam<TypeTableCase> {};

TEST_P(FixtureTypeTable, ReadsAtTitleColumns) {
  const auto& c = GetParam();
  // With "\n\r", splitting at "\n" alone leaves a "\r" at the head of the next line, which would
  // push every cell one column to the right of its title. Both orders have to give the same
  // entries.
  for (const std::string line_end : {"\r\n", "\n\r"}) {
    // PrintToString escapes the control characters, so the trace shows which line end failed.
    SCOPED_TRACE(::testing::PrintToString(line_end));
    EXPECT_EQ(parse_fixturetype_text(joined({"List FixtureType", kTypeTitles, c.line}, line_end)),
              std::vector<FixtureTypeEntry>{c.by_titles});
    EXPECT_EQ(parse_fixturetype_text(joined({"List FixtureType", c.line}, line_end)),
              std::vector<FixtureTypeEntry>{c.by_rule});
  }
}

// The values stand for number, LongName, ShortName, Manufacturer, DMXFootprint and Mode, in this
// order. The footprint is compared as text, and ShortManu, Instances and Used are not part of the
// expectation.
const FixtureTypeEntry kDimmer{2, "Dimmer", "Dim", "Generic", "1", "00"};
const FixtureTypeEntry kZeta{3, "Zeta Spot 575", "ZSpot575", "Zeta Lighting", "16", "Std"};
const FixtureTypeEntry kPar{12, "LED Par 64 RGBW", "Par64", "Lumen Works", "8", "8ch"};

// The two "Lumen Works" replacements keep the length of the row. "Lumen Works Co " fills columns
// 64 to 78 and leaves one blank before LUMEN at 79: the titles still cut there, while the
// two-blank rule joins both into one cell and then takes footprint 1 and mode 0 from Instances and
// Used. In "Lumen Works ComLUMEN" no blank precedes column 79, so both readings come out alike.
// The colour case adds bytes that take no column, so they must be gone before positions are
// counted.
INSTANTIATE_TEST_SUITE_P(
    Lines, FixtureTypeTable,
    ::testing::Values(
        // No blank cell: both readings agree.
        TypeTableCase{"no_blank_cell", kTypeZeta, kZeta, kZeta},
        TypeTableCase{"wide_number", kTypePar, kPar, kPar},
        TypeTableCase{"short_mode", kTypeDimmer, kDimmer, kDimmer},
        TypeTableCase{"blank_mode",
                      kTypeUniversal,
                      {1, "Universal Attributes", "Universal Attributes", "AutoMA", "0", ""},
                      {1, "Universal Attributes", "Universal Attributes", "AutoMA", "0", "0"}},
        TypeTableCase{"blank_short_manufacturer",
                      kTypeNova,
                      {4, "Nova Beam 7R", "NBeam7R", "Nova Stage", "20", "20CH"},
                      {4, "Nova Beam 7R", "NBeam7R", "Nova Stage", "1", "16"}},
        // One blank before the next column is still a cut between two cells.
        TypeTableCase{"value_fills_its_column_to_one_blank",
                      replaced(kTypePar, "Lumen Works    ", "Lumen Works Co "),
                      {12, "LED Par 64 RGBW", "Par64", "Lumen Works Co", "8", "8ch"},
                      {12, "LED Par 64 RGBW", "Par64", "Lumen Works Co LUMEN", "1", "0"}},
        // A value that runs into the next column: the cut would split a word, so the line is
        // read by the two-blank rule instead.
        TypeTableCase{"value_runs_into_next_column",
                      replaced(kTypePar, "Lumen Works    LUMEN", "Lumen Works ComLUMEN"),
                      {12, "LED Par 64 RGBW", "Par64", "Lumen Works ComLUMEN", "1", "0"},
                      {12, "LED Par 64 RGBW", "Par64", "Lumen Works ComLUMEN", "1", "0"}},
        TypeTableCase{"colour_at_line_start_and_inside",
                      "\x1b[32m" + replaced(kTypeZeta, "Spot 575", "\x1b[1mSpot\x1b[0m 575") +
                          "\x1b[0m\x1b[K",
                      kZeta, kZeta}),
    [](const auto& info) { return std::string(info.param.name); });

// Echo, coloured title line, blank line and prompt surround the rows here, and none of them may
// become an entry or shift a column. In the last check the second Nova row gives mode 16, its Used
// value, which proves that it was still split at two blanks.
TEST(FixtureTypeTable, WholeReplyAsTheConsoleSendsIt) {
  const std::string reply =
      "\x1b[0mList FixtureType\r\n\x1b[32m" + kTypeTitles + "\x1b[0m\r\n" +
      joined({kTypeUniversal, kTypeDimmer, kTypeZeta, kTypeNova, kTypePar}, "\r\n") +
      "\r\n\x1b[1;36m[Channel]>\x1b[K";
  const auto entries = parse_fixturetype_text(reply);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3],
            (FixtureTypeEntry{4, "Nova Beam 7R", "NBeam7R", "Nova Stage", "20", "20CH"}));
  EXPECT_EQ(entries[4], kPar);
  // The same table without its blank cells reads the same with and without its title line.
  const std::string blank_free = joined({kTypeDimmer, kTypeZeta, kTypePar}, "\r\n");
  // The right-hand side has no title line, so this compares the two ways of reading with each
  // other, not with fixed values.
  EXPECT_EQ(parse_fixturetype_text(kTypeTitles + "\r\n" + blank_free),
            parse_fixturetype_text(blank_free));
  // A title line after the first object line is no title line of the table.
  EXPECT_EQ(parse_fixturetype_text(kTypeNova + "\r\n" + kTypeTitles + "\r\n" + kTypeNova)[1].Mode,
            "16");
}

// Name starts at column 15. The row of group 13 ends before that column, which is how a group
// without a name looks. The name of group 801 is written as UTF-8 bytes, so it does not depend on
// the encoding of the source.
const std::vector<std::string> kGroupTable = {
    "          No.  Name        Info  ",       "Group   7 7    Front", "Group  12 12   Back Truss",
    "Group 801 801  \xE5\x85\xA8\xE4\xBD\x93", "Group  13 13",
};

// Both readers get the same reply and have to agree on the numbers. A nameless group stays in the
// listing with an empty name. In "Group 2 7 Front Truss " the second number, 7, is the key, the
// leading 2 is dropped, and so is the trailing blank.
TEST(GroupTable, ReadsNumbersAndNames) {
  for (const std::string line_end : {"\r\n", "\n\r"}) {
    SCOPED_TRACE(::testing::PrintToString(line_end));
    const std::string reply =
        "List Group\r\n\x1b[32m" + joined(kGroupTable, line_end) + "[Channel]>";
    EXPECT_EQ(parse_group_numbers(reply), (std::set<std::int64_t>{7, 12, 13, 801}));
    EXPECT_EQ(parse_group_listing(reply),
              (std::map<std::int64_t, std::string>{
                  {7, "Front"}, {12, "Back Truss"}, {13, ""}, {801, "\xE5\x85\xA8\xE4\xBD\x93"}}));
  }
  // Without the title line the name is what follows the number.
  EXPECT_EQ(parse_group_listing("Group 2 7 Front Truss \r\nGroup 3 9"),
            (std::map<std::int64_t, std::string>{{7, "Front Truss"}, {9, ""}}));
}

// The result has two kinds of nothing: an empty map when the console says there are no groups, and
// nullopt when the reply shows no listing. A caller that mixed them up would take a failed command
// for a console without groups.
TEST(GroupTable, TellsAnEmptyListingFromAnUnreadableReply) {
  using Groups = std::map<std::int64_t, std::string>;
  EXPECT_EQ(parse_group_listing("List Group\r\nWARNING, NO OBJECTS FOUND FOR LIST\r\n[Channel]>"),
            Groups{});
  // A title line without rows is enough to count as a listing.
  EXPECT_EQ(parse_group_listing(kGroupTable[0] + "\r\n"), Groups{});
  EXPECT_EQ(parse_group_listing(""), std::nullopt);
  EXPECT_EQ(parse_group_listing("List Group\r\nError #72: COMMAND NOT EXECUTED\r\n"), std::nullopt);
}

// Counted from 0, Name stands at column 12, FixId at 24, ChaId at 31, FixtureType at 38, Patch at
// 62 and NoParameters at 69. The number after the word Fixture lies left of the first title.
const std::string kFixtureTitles =
    "            Name        FixId  ChaId  FixtureType             Patch  NoParameters  PosX  "
    "PosY  PosZ  RotX  RotY  RotZ  Info  RDMID  ";
// Only fixture 201 has a ChaId, and fixture 301 has no patch, so both kinds of blank cell occur
// between filled ones.
const std::vector<std::string> kFixtureRows = {
    "Fixture 101 ZSpot575 1  101           3 Zeta Spot 575 Std     1.001  No            0.00  "
    "0.00  0.00  0.00  0.00  0.00               (1)",
    "Fixture 102 ZSpot575 2  102           3 Zeta Spot 575 Std     1.017  No            0.00  "
    "0.00  0.00  0.00  0.00  0.00               (1)",
    "Fixture 201 NBeam7R 1   201    201    4 Nova Beam 7R 20CH     2.001  No            0.00  "
    "0.00  0.00  0.00  0.00  0.00               (1)",
    "Fixture 301 Par64 1     301           12 LED Par 64 RGBW 8ch         No            0.00  "
    "0.00  0.00  0.00  0.00  0.00               (1)",
};

// Takes its arguments in the member order of the entry, which the braces below rely on. In the
// calls, {} stands for an id, universe or address that is not there.
FixtureListEntry listed(std::int64_t number, std::string name, std::optional<std::int64_t> fix,
                        std::optional<std::int64_t> cha, std::string type,
                        std::optional<std::int64_t> type_no, std::string patch,
                        std::optional<std::int64_t> universe, std::optional<std::int64_t> address) {
  return {number,  std::move(name),  fix,      cha,    std::move(type),
          type_no, std::move(patch), universe, address};
}

TEST(FixtureTable, ReadsIdsTypesAndPatches) {
  for (const std::string line_end : {"\r\n", "\n\r"}) {
    SCOPED_TRACE(::testing::PrintToString(line_end));
    const std::string reply = "\x1b[0mList Fixture\r\n\x1b[32m" + kFixtureTitles + "\x1b[0m" +
                              line_end + joined(kFixtureRows, line_end) + "[Channel]>\x1b[K";
    // The type keeps its full text, and its leading number is also given apart: "12 LED Par 64
    // RGBW 8ch" gives 12. The patch "1.017" gives universe 1 and address 17, without the leading
    // zero.
    EXPECT_EQ(parse_fixture_listing(reply),
              (std::vector<FixtureListEntry>{
                  listed(101, "ZSpot575 1", 101, {}, "3 Zeta Spot 575 Std", 3, "1.001", 1, 1),
                  listed(102, "ZSpot575 2", 102, {}, "3 Zeta Spot 575 Std", 3, "1.017", 1, 17),
                  listed(201, "NBeam7R 1", 201, 201, "4 Nova Beam 7R 20CH", 4, "2.001", 2, 1),
                  listed(301, "Par64 1", 301, {}, "12 LED Par 64 RGBW 8ch", 12, "", {}, {})}));
  }
}

TEST(FixtureTable, LeavesOutLinesItCannotReadAndTellsNoTableApart) {
  using Entries = std::vector<FixtureListEntry>;
  // A name that runs into the FixId column cannot be cut; the other lines still count.
  const std::string crowded = replaced(kFixtureRows[0], "ZSpot575 1  101", "ZSpot575 10001101");
  // The longer name occupies columns 12 to 28, so the cut at FixId, column 24, would fall between
  // two digits. Unlike the fixture type reader, this one has no second way to split the line and
  // drops it.
  const auto entries =
      parse_fixture_listing(joined({kFixtureTitles, crowded, kFixtureRows[1]}, "\r\n"));
  // The entries are read through the optional next, so the test has to stop here if there is no
  // table.
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().fixture_id, 102);
  // A patch of another form is kept as text, without universe and address.
  const auto odd = parse_fixture_listing(
      joined({kFixtureTitles, replaced(kFixtureRows[1], "1.017", "1-017")}, "\r\n"));
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->front().patch, "1-017");
  EXPECT_EQ(odd->front().universe, std::nullopt);

  EXPECT_EQ(parse_fixture_listing("List Fixture\r\nWARNING, NO OBJECTS FOUND FOR LIST\r\n"),
            Entries{});
  // Fixture lines without their title line, an error, silence: no fixture table.
  EXPECT_EQ(parse_fixture_listing(joined(kFixtureRows, "\r\n")), std::nullopt);
  // An error must not look like the empty list that the warning above gives.
  EXPECT_EQ(parse_fixture_listing("Error #72: COMMAND NOT EXECUTED\r\n"), std::nullopt);
  EXPECT_EQ(parse_fixture_listing(""), std::nullopt);
}

}  // namespace
}  // namespace plexaro::console
