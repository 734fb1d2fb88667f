/*
 * Runs the column-mapped reader, the label reader and the preview on small workbooks written to a
 * temporary directory. The fixture's "Patch" sheet mixes rows that pass with rows that fail for
 * one reason each, and "Texts" has no row with a usable ID. The tests rely on exact row and column
 * positions, so a change to a sheet affects expectations in several of them. Rows and columns
 * count from 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addresslist/address_list.h"
#include "support/workbooks.h"

namespace plexaro::addresslist {
namespace {

using test_support::Date;
using test_support::TempDir;
using test_support::Value;
using test_support::WorkbookBuilder;

const Value none;

// Sheet "Patch": a title row above the header row 1, then one fixture per row.
class SimpleReader : public ::testing::Test {
 protected:
  // Runs before each test, so each one reads a freshly written file.
  void SetUp() override {
    WorkbookBuilder book(dir_.file("simple.xlsx"));
    lxw_worksheet* ws = book.sheet("Patch");
    // The last text sits in column 10, so preview rows are 11 wide. It stands above the header row
    // and adds no column label.
    book.row(ws, 0,
             {"Address list", none, none, none, none, none, none, none, none, none,
              "wider than the table"});
    book.row(ws, 1, {"Name", "ID", "Univ", "Addr", "Pos", none, "Name", "Note"});
    // The "x" lies in column 8, past the last header, which makes that column appear as "Unnamed:
    // 8".
    book.row(ws, 2, {"  Spot (16ch) 1 ", 1, 1, 1, " FOH ", none, none, none, "x"});
    book.row(ws, 3, {"Spot (16ch) 2", none, 1, 17, "FOH"});  // no ID: dropped
    book.row(ws, 4, {"Spot (16ch) 3", "12a", 1, 33});
    // A text must be whole to count, so "1.5" drops the row, while the numeric 11.7 in row 12 is
    // cut to 11.
    book.row(ws, 5, {"Spot (16ch) 4", "1.5", 1, 49});
    book.row(ws, 6, {"Spot (16ch) 5", 5, "12a", 65});
    book.row(ws, 7, {"Spot (16ch) 6", 6, 1, none});
    book.row(ws, 8, {"Wash", 7, 2.0, "101", "  "});
    // A missing name becomes "nan", whereas the blanks in the next row are trimmed to an empty
    // name. Both rows are kept.
    book.row(ws, 9, {none, 8, 1, 5, 3});
    book.row(ws, 10, {"   ", 9, 1, 9});
    book.row(ws, 11, {3, 10, Date{2024, 5, 1}, 1});  // a date is no number
    // Each cell needs converting: the name 3 becomes "3", true becomes universe 1 and " +7 "
    // becomes address 7.
    book.row(ws, 12, {3, 11.7, true, " +7 ", 2.5});
    // No ID here is a whole number, so reading never gets to the columns needed after it.
    lxw_worksheet* texts = book.sheet("Texts");
    book.row(texts, 0, {"Name", "ID", "Univ"});
    book.row(texts, 1, {"Spot", "a", 1});
    book.row(texts, 2, {"Spot", "12a", 1});
    book.row(texts, 3, {"Spot", "1.5", 1});
    path_ = book.save();
  }

  ColumnMapping full() const { return {"Name", "ID", "Univ", "Addr", "Pos"}; }

  TempDir dir_;
  std::string path_;
};

// Of the eleven rows below the header, five pass: sheet rows 2, 8, 9, 10 and 12.
TEST_F(SimpleReader, TurnsRowsThatPassIntoRecordsInRowOrder) {
  const std::vector<AddressRecord> expected = {
      {"Spot (16ch) 1", "Spot", 16, 1, 1, 1, "FOH"}, {"Wash", "Wash", std::nullopt, 7, 2, 101, ""},
      {"nan", "nan", std::nullopt, 8, 1, 5, "3"},    {"", "", std::nullopt, 9, 1, 9, ""},
      {"3", "3", std::nullopt, 11, 1, 7, "2.5"},
  };
  EXPECT_EQ(read_address_list_simple(path_, "Patch", 1, full()), expected);

  ColumnMapping no_position = full();
  // The position is the one optional column here: unset, it yields empty texts and no error.
  no_position.position.reset();
  for (const AddressRecord& r : read_address_list_simple(path_, "Patch", 1, no_position)) {
    EXPECT_EQ(r.position, "") << r.fixture_name_raw;
  }
}

TEST_F(SimpleReader, LabelsNameEveryColumnOnceAndReadTheChosenOne) {
  // A column without a header is named after its index, and the second "Name" gets the suffix
  // ".1".
  const std::vector<std::string> labels = {"Name",       "ID",     "Univ", "Addr",      "Pos",
                                           "Unnamed: 5", "Name.1", "Note", "Unnamed: 8"};
  EXPECT_EQ(read_column_labels(path_, "Patch", 1), labels);

  // The second "Name" column is empty, so every record is named "nan" through it.
  ColumnMapping second_name = full();
  second_name.fixture_name = "Name.1";
  second_name.position = "Unnamed: 8";
  const auto records = read_address_list_simple(path_, "Patch", 1, second_name);
  ASSERT_EQ(records.size(), 5U);
  EXPECT_EQ(records[0].fixture_name_raw, "nan");
  EXPECT_EQ(records[0].position, "x");
}

// Row 12 is the last of "Patch", so taking it as the header leaves no data rows. An unset ID
// column fails even then, but an unset name column does not. The last mapping uses that row's own
// cells as labels, with 11.7 and true read as "11.7" and "True".
TEST_F(SimpleReader, NeededKeyLeftUnsetFailsWhereTheRowsFirstNeedIt) {
  struct Case {
    ColumnMapping mapping;
    const char* sheet;
    std::int64_t header_row;
    const char* message;  // nullptr: no failure, an empty list
  };
  const Case cases[] = {
      // Even a table without rows needs its fixture-ID column.
      {{"Name", std::nullopt, "Univ", "Addr", "Pos"},
       "Patch",
       12,
       "「Fixture ID」の列が指定されていません。"},
      {{"Name", "ID", std::nullopt, "Addr", "Pos"},
       "Patch",
       1,
       "「Universe」の列が指定されていません。"},
      {{"Name", "ID", "Univ", std::nullopt, "Pos"},
       "Patch",
       1,
       "「Address」の列が指定されていません。"},
      {{std::nullopt, "ID", "Univ", "Addr", "Pos"},
       "Patch",
       1,
       "「Fixture名」の列が指定されていません。"},
      // No row gets as far as the unset key.
      {{"Name", "ID", "Univ", std::nullopt, std::nullopt}, "Texts", 0, nullptr},
      {{std::nullopt, "3", "11.7", "True", "2.5"}, "Patch", 12, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "no failure");
    if (c.message) {
      try {
        read_address_list_simple(path_, c.sheet, c.header_row, c.mapping);
        ADD_FAILURE() << "no failure";
      } catch (const WorkbookError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    } else {
      EXPECT_TRUE(read_address_list_simple(path_, c.sheet, c.header_row, c.mapping).empty());
    }
  }
}

TEST_F(SimpleReader, HeaderRowOutsideTheSheetAndMissingSheetFail) {
  EXPECT_THROW(read_address_list_simple(path_, "Patch", -1, full()), WorkbookError);
  // The sheet has rows 0 to 12, so 13 is the first index outside it.
  EXPECT_THROW(read_address_list_simple(path_, "Patch", 13, full()), WorkbookError);
  EXPECT_THROW(read_column_labels(path_, "Patch", 13), WorkbookError);
  EXPECT_THROW(read_address_list_simple(path_, "Nope", 1, full()), WorkbookError);
  EXPECT_THROW(read_address_list_simple(path_, "Patch", 1, {"Name", "Nope", "Univ", "Addr", {}}),
               WorkbookError);
  EXPECT_THROW(read_address_list_simple(dir_.file("missing.xlsx"), "Patch", 1, full()),
               WorkbookError);
  // The last row may hold the labels: a table without rows.
  EXPECT_TRUE(
      read_address_list_simple(path_, "Patch", 12, {"3", "11.7", "True", " +7 ", "2.5"}).empty());
}

TEST_F(SimpleReader, PreviewShowsTheTopRowsAsTextsAndTheFirstSheetName) {
  EXPECT_EQ(first_sheet_name(path_), "Patch");
  const auto preview = read_preview(path_, "Patch", 3);
  ASSERT_EQ(preview.size(), 3U);
  // Rows are padded to the full width of the sheet, with nullopt for cells without a value.
  for (const auto& row : preview) EXPECT_EQ(row.size(), 11U);
  EXPECT_EQ(preview[0][0], "Address list");
  EXPECT_EQ(preview[0][1], std::nullopt);
  EXPECT_EQ(preview[1][6], "Name");
  EXPECT_EQ(preview[2][1], "1");
  EXPECT_EQ(preview[2][8], "x");
  // Without a count the preview stops at 8 rows, and a count beyond the sheet is cut to its 13
  // rows.
  EXPECT_EQ(read_preview(path_, "Patch").size(), 8U);
  EXPECT_EQ(read_preview(path_, "Patch", 100).size(), 13U);
}

TEST(ColumnLabels, GeneratedLabelsNeverTakeARealHeaderText) {
  TempDir dir;
  WorkbookBuilder book(dir.file("labels.xlsx"));
  lxw_worksheet* ws = book.sheet("S");
  // Rows 0 and 1 stay empty: the header sits at row 2 of the sheet.
  book.row(ws, 2, {"A", "A", "A.1", none, "Unnamed: 3", 3, " A ", "A", "", true});
  // Each cell holds its column index plus one, so a value in the record tells which column was
  // read.
  book.row(ws, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const std::string path = book.save();
  // The second "A" cannot become "A.1", which is a real header, so it takes "A.2" and the next one
  // "A.3". Column 3 likewise avoids the real "Unnamed: 3" and becomes "Unnamed: 3.1". " A " is not
  // trimmed and so is no repeat of "A", while an empty text counts as no header.
  const std::vector<std::string> expected = {"A", "A.2", "A.1", "Unnamed: 3.1", "Unnamed: 3",
                                             "3", " A ", "A.3", "Unnamed: 8",   "True"};
  EXPECT_EQ(read_column_labels(path, "S", 2), expected);

  // The generated labels must work as mapping keys: "A.3" is column 7 and gives the name "8", and
  // "Unnamed: 3.1" is column 3 and gives ID 4.
  const auto records =
      read_address_list_simple(path, "S", 2, {"A.3", "Unnamed: 3.1", "3", "True", " A "});
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0], (AddressRecord{"8", "8", std::nullopt, 4, 6, 10, "7"}));
}

}  // namespace
}  // namespace plexaro::addresslist
