// Cell values as the readers get them: kinds told apart, shared and inline texts, dates from
// formats, placement of cells and rows, and the text form of each kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>

#include "addresslist/xlsx/workbook.h"
#include "xlsx_test_support.h"

namespace plexaro::addresslist::xlsx {
namespace {

using namespace xlsx::testing;

// Wraps raw row XML in a package with the single sheet "S" and reads it back, so a test can state
// details a writer library would not produce, such as cells without references. The file name is
// fixed, so a second call in one test takes its own folder. The Workbook is a temporary, so the
// returned Sheet has to work after it is gone.
Sheet read_single(const ScratchDir& dir, const std::string& sheet_data,
                  const std::string& shared = "", const std::string& styles = "",
                  const std::string& workbook_pr = "") {
  const std::string path = dir.file("crafted.xlsx");
  write_zip(path, workbook_parts({{"S", sheet_xml(sheet_data)}}, shared, styles, workbook_pr));
  return Workbook::open(path).sheet("S");
}

// Covers the ordinary route, a file made by libxlsxwriter, while the tests after it craft their
// XML by hand.
TEST(XlsxCells, KindsFromAWriterLibraryWorkbook) {
  ScratchDir dir;
  const std::string path = dir.file("kinds.xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, "Kinds");
  lxw_format* date_fmt = workbook_add_format(book);
  // Dates reach the reader in two ways: through a custom format code here, and through built-in
  // format id 14 below, which has no code in the file. The "0.00" format is the counterpart, a
  // custom code that must leave its cell a number.
  format_set_num_format(date_fmt, "yyyy-mm-dd hh:mm");
  lxw_format* builtin_date = workbook_add_format(book);
  format_set_num_format_index(builtin_date, 14);
  lxw_format* decimals = workbook_add_format(book);
  format_set_num_format(decimals, "0.00");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  worksheet_write_number(ws, 0, 0, 3, nullptr);
  worksheet_write_number(ws, 0, 1, 2.5, decimals);
  worksheet_write_string(ws, 0, 2, "Spot (16ch) 1", nullptr);
  worksheet_write_string(ws, 0, 3, "   ", nullptr);
  worksheet_write_boolean(ws, 0, 4, 1, nullptr);
  worksheet_write_boolean(ws, 0, 5, 0, nullptr);
  // The last argument is the result stored beside the formula. The reader is expected to return
  // that result, 2 here and "AB" below, not the formula text.
  worksheet_write_formula_num(ws, 1, 0, "=1+1", nullptr, 2);
  worksheet_write_formula_str(ws, 1, 1, "=\"A\"&\"B\"", nullptr, "AB");
  lxw_datetime when = {2024, 5, 1, 12, 30, 0};
  worksheet_write_datetime(ws, 1, 2, &when, date_fmt);
  // 45413 is the serial of 2024-05-01. It has no fraction, so the expected time is midnight.
  worksheet_write_number(ws, 1, 3, 45413, builtin_date);
  worksheet_write_blank(ws, 1, 7, bold);  // styled, no value
  worksheet_write_string(ws, 4, 1, "下の行", nullptr);
  worksheet_write_blank(ws, 9, 0, bold);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const Sheet s = Workbook::open(path).sheet("Kinds");
  EXPECT_EQ(s.row_count(), 5u);  // the styled blank in row 10 holds no value
  // The widest row is the first, with values from A to F.
  EXPECT_EQ(s.column_count(), 6u);
  // D2 holds the last value of the row; the styled blank in H2 does not widen it.
  EXPECT_EQ(s.row_width(1), 4u);
  // Rows 3 and 4 were never written, yet they count as rows because row 5 has a value. They read
  // as empty.
  EXPECT_EQ(s.row_width(2), 0u);
  EXPECT_TRUE(s.row(3).empty());
  // B5 is the only value, so A5 comes along as an empty cell that keeps the column index right.
  EXPECT_EQ(s.row(4).size(), 2u);

  const struct {
    std::size_t row, col;
    CellKind kind;
    std::string text_form;
  } cases[] = {
      {0, 0, CellKind::Number, "3"},
      {0, 1, CellKind::Number, "2.5"},
      {0, 2, CellKind::Text, "Spot (16ch) 1"},
      {0, 3, CellKind::Text, "   "},
      {0, 4, CellKind::Boolean, "True"},
      {0, 5, CellKind::Boolean, "False"},
      {1, 0, CellKind::Number, "2"},
      {1, 1, CellKind::Text, "AB"},
      {1, 2, CellKind::DateTime, "2024-05-01 12:30:00"},
      {1, 3, CellKind::DateTime, "2024-05-01 00:00:00"},
      {1, 7, CellKind::Empty, ""},
      {4, 0, CellKind::Empty, ""},
      {4, 1, CellKind::Text, "下の行"},
      {9, 0, CellKind::Empty, ""},
      {100, 100, CellKind::Empty, ""},
  };
  for (const auto& c : cases) {
    // Asking beyond a row's width or the last row is allowed and gives an Empty cell, as (1, 7),
    // (9, 0) and (100, 100) show.
    const Cell& cell = s.cell(c.row, c.col);
    EXPECT_EQ(cell.kind, c.kind) << c.row << "," << c.col;
    EXPECT_EQ(cell_text_form(cell), c.text_form) << c.row << "," << c.col;
  }
}

TEST(XlsxCells, SharedStringsKeepRunsAndBlanksButNotPhoneticReadings) {
  ScratchDir dir;
  // The cells below refer to these items by position from 0, so their order matters.
  const std::string shared = shared_strings_xml(
      "<si><t>Spot</t></si>"
      "<si><r><rPr><b/></rPr><t>照明</t></r><r><t xml:space=\"preserve\"> 器具</t></r>"
      "<rPh sb=\"0\" eb=\"2\"><t>ショウメイ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t xml:space=\"preserve\">  両端に空白  </t></si>"
      "<si>\n  <t>改行_x000D_あり</t>\n</si>"
      "<si><t/></si>"
      "<si><t>_x005F_x0041_ and _x0041_</t></si>");
  const Sheet s =
      read_single(dir,
                  "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                  "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
                  "<c r=\"E1\" t=\"s\"><v>4</v></c><c r=\"F1\" t=\"s\"><v>5</v></c></row>",
                  shared);
  EXPECT_EQ(s.cell(0, 0).text, "Spot");
  // The two runs are joined and the blank at the start of the second is kept. The phonetic reading
  // has a t element of its own, which must not be added to the text.
  EXPECT_EQ(s.cell(0, 1).text, "照明 器具");
  EXPECT_EQ(s.cell(0, 2).text, "  両端に空白  ");
  // _x000D_ is the escape for a carriage return. The line breaks around the t element lie outside
  // it and are no part of the text.
  EXPECT_EQ(s.cell(0, 3).text, "改行\rあり");
  EXPECT_EQ(s.cell(0, 4).kind, CellKind::Text);  // an empty text is still a value
  EXPECT_EQ(s.cell(0, 4).text, "");
  // _x005F_ stands for an underscore, so the first part becomes the literal _x0041_ and must not
  // be decoded again. The bare _x0041_ at the end becomes A.
  EXPECT_EQ(s.cell(0, 5).text, "_x0041_ and A");
}

TEST(XlsxCells, InlineFormulaErrorBooleanAndIsoDateCells) {
  ScratchDir dir;
  const Sheet s =
      read_single(dir,
                  "<row r=\"1\">"
                  "<c r=\"A1\" t=\"inlineStr\"><is><r><t>器具</t></r><rPh><t>キグ</t></rPh><r><t "
                  "xml:space=\"preserve\"> A</t></r></is></c>"
                  "<c r=\"B1\"><f>SUM(X1:X9)</f></c>"  // formula never calculated: no value
                  "<c r=\"C1\" t=\"str\"><f>A1&amp;\"\"</f><v></v></c>"  // stored empty text result
                  "<c r=\"D1\" t=\"e\"><f>NA()</f><v>#N/A</v></c>"
                  "<c r=\"E1\" t=\"b\"><v>1</v></c>"
                  "<c r=\"F1\" t=\"d\"><v>2024-05-01T08:15:30</v></c>"
                  "<c r=\"G1\" t=\"d\"><v>2024-05-01</v></c>"
                  "<c r=\"H1\" t=\"d\"><v>12:30:00</v></c>"
                  "<c r=\"I1\"><f>1/3</f><v>0.33333333333333331</v></c>"
                  "<c r=\"J1\"><v> 12 </v></c>"
                  "<c r=\"K1\"><v></v></c>"
                  "</row>");
  // Two cells have an empty v element and differ by type: C1 is declared a string and gives an
  // empty Text, while K1 has no type and gives Empty. H1 has a time but no day, so its text form
  // has no date. I1 is stored with 17 digits but printed with the fewest that give the same
  // double, and the blanks around the 12 in J1 are ignored.
  const struct {
    std::size_t col;
    CellKind kind;
    std::string text_form;
  } cases[] = {
      {0, CellKind::Text, "器具 A"},
      {1, CellKind::Empty, ""},
      {2, CellKind::Text, ""},
      {3, CellKind::Error, "#N/A"},
      {4, CellKind::Boolean, "True"},
      {5, CellKind::DateTime, "2024-05-01 08:15:30"},
      {6, CellKind::DateTime, "2024-05-01 00:00:00"},
      {7, CellKind::DateTime, "12:30:00"},
      {8, CellKind::Number, "0.3333333333333333"},
      {9, CellKind::Number, "12"},
      {10, CellKind::Empty, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.cell(0, c.col).kind, c.kind) << c.col;
    EXPECT_EQ(cell_text_form(s.cell(0, c.col)), c.text_form) << c.col;
  }
  // J1 is the last cell with a value. K1 stands in the XML but holds none, so it does not widen
  // the row.
  EXPECT_EQ(s.row_width(0), 10u);
}

// A cell without a reference goes one column right of the cell before it, and a row without a
// number goes one below the row before it. The styled, empty B5 has no value but still moves the
// position on, so 5 lands in C5.
TEST(XlsxCells, CellsAndRowsWithoutReferencesArePlacedByOrder) {
  ScratchDir dir;
  const Sheet s =
      read_single(dir,
                  "<row><c><v>1</v></c><c><v>2</v></c></row>"                   // row 1: A, B
                  "<row r=\"4\"><c r=\"C4\"><v>3</v></c><c><v>4</v></c></row>"  // D4 follows C4
                  "<row><c r=\"B5\" s=\"1\"/><c><v>5</v></c></row>");  // C5 after an empty B5
  EXPECT_EQ(s.cell(0, 0).number, 1);
  EXPECT_EQ(s.cell(0, 1).number, 2);
  EXPECT_EQ(s.cell(3, 2).number, 3);
  EXPECT_EQ(s.cell(3, 3).number, 4);
  EXPECT_EQ(s.cell(4, 2).number, 5);
  EXPECT_EQ(s.row_count(), 5u);
  // Set by D4, the rightmost value.
  EXPECT_EQ(s.column_count(), 4u);
}

TEST(XlsxCells, ACellGoesWhereItsOwnReferencePutsItInWhateverRowItStands) {
  // The row's digits end "C111" and "B011" too, and "012" writes row 12 as "12" does.
  ScratchDir dir;
  const Sheet s = read_single(dir,
                              "<row r=\"11\"><c r=\"A11\"><v>1</v></c><c r=\"B011\"><v>2</v></c>"
                              "<c r=\"C111\"><v>3</v></c><c r=\"AB11\"><v>4</v></c></row>"
                              "<row r=\"012\"><c r=\"A012\"><v>5</v></c><c r=\"B12\"><v>6</v></c>"
                              "<c r=\"C2\"><v>7</v></c></row>");
  // Indexes count from 0. AB is 1 * 26 + 2 = 28, so column 27. C111 stands in row 11 but belongs
  // to row index 110, and C2 stands in row 12 but belongs to row index 1. Leading zeros change
  // nothing: B011 is B11.
  const struct {
    std::size_t row, col;
    double number;
  } cases[] = {{10, 0, 1}, {10, 1, 2}, {110, 2, 3}, {10, 27, 4}, {11, 0, 5}, {11, 1, 6}, {1, 2, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(s.cell(c.row, c.col).number, c.number) << c.row << "/" << c.col;
  }
  // C111 alone stretches the sheet to 111 rows.
  EXPECT_EQ(s.row_count(), 111u);
  EXPECT_EQ(s.row_width(10), 28u);
}

// Row 3 comes twice, before and after row 1. Its parts are merged rather than replaced: A3 from
// the first part stays, and only C3, given in both, takes the later 99.
TEST(XlsxCells, CellsOutOfOrderAreSortedAndTheLaterOfTwoWins) {
  ScratchDir dir;
  const Sheet s =
      read_single(dir,
                  "<row r=\"3\"><c r=\"C3\"><v>33</v></c><c r=\"A3\"><v>31</v></c></row>"
                  "<row r=\"1\"><c r=\"B1\"><v>12</v></c></row>"
                  "<row r=\"3\"><c r=\"C3\"><v>99</v></c></row>");
  EXPECT_EQ(s.row_count(), 3u);
  EXPECT_EQ(s.cell(0, 1).number, 12);
  EXPECT_EQ(s.cell(2, 0).number, 31);
  EXPECT_EQ(s.cell(2, 2).number, 99);
  EXPECT_EQ(s.cell(2, 1).kind, CellKind::Empty);
}

TEST(XlsxCells, NumberFormatsDecideWhatIsADate) {
  // One cell per style; the style's format says whether 45413.5 is a date-time or a number.
  const struct {
    // Ids with an empty code here rely on their built-in meaning; the others bring a code of their
    // own.
    int id;
    std::string code;  // custom code, as it stands in the XML attribute
    // False also where date letters are not date parts: the quoted m of 169, the escaped m of 171,
    // the m after an underscore in 172, which only reserves its width, and the d inside [Red] in
    // 170. Brackets don't rule a date out, since [h] and [mm] count elapsed time.
    bool date;
  } formats[] = {
      {14, "", true},
      {22, "", true},
      {45, "", true},
      {47, "", true},
      {27, "", true},
      {31, "", true},
      {36, "", true},
      {50, "", true},
      {57, "", true},
      {58, "", true},
      {0, "", false},
      {2, "", false},
      {49, "", false},
      {40, "", false},
      {164, "yyyy/m/d", true},
      {165, "[h]:mm:ss", true},
      {166, "h:mm AM/PM", true},
      {167, "[$-411]ggge&quot;年&quot;m&quot;月&quot;d&quot;日&quot;", true},
      {168, "0.00", false},
      {169, "&quot;m&quot;0", false},
      {170, "[Red]#,##0;[Blue]-#,##0", false},
      {171, "#,##0\\m", false},
      {172, "0_m", false},
      {173, "General", false},
      {174, "@", false},
      {175, "[mm]", true},
      {176, "#,##0 [$円-411]", false},
  };
  // A cell's s attribute is a position in this list, not a format id. Cell i uses style i, and
  // xfs[i] holds the id to look up.
  std::vector<int> xfs;
  std::vector<std::pair<int, std::string>> custom;
  std::string cells;
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    int id = formats[i].id;
    // Only ids with a code get an entry in the custom list, so the built-in ones must be
    // recognized by number alone.
    if (!formats[i].code.empty()) custom.emplace_back(id, formats[i].code);
    xfs.push_back(id);
    cells += "<c s=\"" + std::to_string(i) + "\"><v>45413.5</v></c>";
  }
  ScratchDir dir;
  const Sheet s = read_single(dir, "<row r=\"1\">" + cells + "</row>", "", styles_xml(xfs, custom));
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    EXPECT_EQ(s.cell(0, i).kind, formats[i].date ? CellKind::DateTime : CellKind::Number)
        << formats[i].id << " " << formats[i].code;
  }

  // A custom code overrides the built-in meaning of its id.
  ScratchDir dir2;
  const Sheet overridden = read_single(dir2, "<row r=\"1\"><c s=\"0\"><v>1.5</v></c></row>", "",
                                       styles_xml({14}, {{14, "0.0"}}));
  EXPECT_EQ(overridden.cell(0, 0).kind, CellKind::Number);
}

// Day counts in the 1904 system start 1462 days later than in the 1900 system: 43951 + 1462 =
// 45413, which is 2024-05-01.
TEST(XlsxCells, The1904DateSystemIsConvertedTo1900Serials) {
  ScratchDir dir;
  // The first cell has no reference and the second has one, so the conversion is checked for both
  // ways of placing a cell.
  const Sheet s = read_single(
      dir, "<row r=\"1\"><c s=\"0\"><v>43951</v></c><c r=\"B1\" s=\"0\"><v>43951</v></c></row>", "",
      styles_xml({14}), "<workbookPr date1904=\"1\"/>");
  EXPECT_EQ(cell_text_form(s.cell(0, 0)), "2024-05-01 00:00:00");
  EXPECT_EQ(cell_text_form(s.cell(0, 1)), "2024-05-01 00:00:00");
}

TEST(XlsxCells, TextForms) {
  const struct {
    // The initializers below give text, number, kind and the boolean, in that order.
    Cell cell;
    // Numbers take the fewest digits that give back the same double, so 0.1 + 0.2 shows its
    // trailing 4, and very large or small ones get an exponent of at least two digits. The
    // fraction of a serial is the time of day: .75 is 18:00. Below 1 there is no day, so 0.5 is
    // just 12:00:00. Serials 59 and 61 are neighbouring real days, because the 1900 system counts
    // a 29 February 1900 that never existed as 60.
    std::string expected;
  } cases[] = {
      {{{}, 3, CellKind::Number, false}, "3"},
      {{{}, -7, CellKind::Number, false}, "-7"},
      {{{}, 2.5, CellKind::Number, false}, "2.5"},
      {{{}, -0.5, CellKind::Number, false}, "-0.5"},
      {{{}, 0.1 + 0.2, CellKind::Number, false}, "0.30000000000000004"},
      {{{}, 123456789012.0, CellKind::Number, false}, "123456789012"},
      {{{}, 1e20, CellKind::Number, false}, "1e+20"},
      {{{}, 0.0001, CellKind::Number, false}, "0.0001"},
      {{{}, 1.5e-7, CellKind::Number, false}, "1.5e-07"},
      {{{}, 1234.5678, CellKind::Number, false}, "1234.5678"},
      {{{}, 0, CellKind::Boolean, true}, "True"},
      {{{}, 0, CellKind::Boolean, false}, "False"},
      {{{}, 45413, CellKind::DateTime, false}, "2024-05-01 00:00:00"},
      {{{}, 45413.75, CellKind::DateTime, false}, "2024-05-01 18:00:00"},
      {{{}, 45413 + 1.5 / 86400, CellKind::DateTime, false}, "2024-05-01 00:00:01.500000"},
      {{{}, 0.5, CellKind::DateTime, false}, "12:00:00"},
      {{{}, 1, CellKind::DateTime, false}, "1900-01-01 00:00:00"},
      {{{}, 59, CellKind::DateTime, false}, "1900-02-28 00:00:00"},
      {{{}, 61, CellKind::DateTime, false}, "1900-03-01 00:00:00"},
      {{"#DIV/0!", 0, CellKind::Error, false}, "#DIV/0!"},
      {{"テキスト", 0, CellKind::Text, false}, "テキスト"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_text_form(c.cell), c.expected) << c.cell.number;
  }
}

TEST(XlsxCells, CellReferences) {
  const struct {
    const char* ref;
    bool ok;
    // Counted from 0, unlike the reference: GS is 7 * 26 + 19 = 201, so column 200. XFD1048576 is
    // the last cell of a sheet; XFE1 and A1048577 lie one step past it and fail. The long run of
    // A's must fail too, rather than overflow the column number.
    std::uint32_t row, col;
  } cases[] = {
      {"A1", true, 0, 0},        {"AB12", true, 11, 27},
      {"GS10", true, 9, 200},    {"XFD1048576", true, 1048575, 16383},
      {"", false, 0, 0},         {"A", false, 0, 0},
      {"12", false, 0, 0},       {"a1", false, 0, 0},
      {"A0", false, 0, 0},       {"XFE1", false, 0, 0},
      {"A1048577", false, 0, 0}, {"A1B", false, 0, 0},
      {"$A$1", false, 0, 0},     {"AAAAAAAAAAAAAAA1", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts from values no valid case expects, so a parser that returns true without setting them
    // is noticed.
    std::uint32_t row = 7, col = 7;
    EXPECT_EQ(parse_cell_reference(c.ref, row, col), c.ok) << c.ref;
    // After a failure the contents of row and col are not checked, so callers can't rely on them.
    if (c.ok) {
      EXPECT_EQ(row, c.row) << c.ref;
      EXPECT_EQ(col, c.col) << c.ref;
    }
  }
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
