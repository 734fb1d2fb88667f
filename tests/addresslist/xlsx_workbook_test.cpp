// Opening workbooks: sheet lists in workbook order, how relationship targets are followed, and
// the errors a technician sees for files that are no workbook.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>

#include "addresslist/xlsx/workbook.h"
#include "xlsx_test_support.h"

namespace plexaro::addresslist::xlsx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace xlsx::testing;

// Opens workbook files from a scratch folder and checks what Workbook and its Sheet objects
// report, or the exact text of the WorkbookError they throw. Input comes either from
// libxlsxwriter, for a realistic file, or from workbook_parts and write_zip, which let a test
// replace or drop single parts of the package before it is zipped. A file has to be completely
// written before Workbook::open sees it. Errors fall into two groups: those raised by open itself,
// which error_of turns into a string, and those raised later, when sheet() is asked for one sheet.
std::string error_of(const std::string& path) {
  try {
    Workbook::open(path);
  } catch (const WorkbookError& e) {
    return e.what();
  }
  return "(no error)";
}

// The sheet names are deliberately out of alphabetical order, so a reader that sorts them fails
// here. Names are matched case-sensitively: "Alpha" exists and "alpha" does not.
TEST(XlsxWorkbook, ListsSheetsInWorkbookOrderUnderAJapanesePath) {
  ScratchDir dir;
  const std::string path = dir.file("アドレス表 2024.xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  ASSERT_NE(book, nullptr);
  worksheet_write_string(workbook_add_worksheet(book, "Zeta"), 0, 0, "z", nullptr);
  worksheet_write_string(workbook_add_worksheet(book, "512オーバーでセルの色変わる条件書式"), 2, 1,
                         "本体", nullptr);
  worksheet_write_number(workbook_add_worksheet(book, "Alpha"), 0, 0, 1, nullptr);
  // workbook_close is what writes the file to disk, so it has to succeed before Workbook::open
  // below.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const Workbook wb = Workbook::open(path);
  EXPECT_THAT(wb.sheet_names(),
              ElementsAre("Zeta", "512オーバーでセルの色変わる条件書式", "Alpha"));
  EXPECT_TRUE(wb.has_sheet("Alpha"));
  EXPECT_FALSE(wb.has_sheet("alpha"));
  const Sheet sheet = wb.sheet("512オーバーでセルの色変わる条件書式");
  EXPECT_EQ(sheet.cell(2, 1).text, "本体");
  // Rows are counted from the top of the sheet, including empty ones: the only cell has the
  // zero-based row index 2, which gives 3 rows.
  EXPECT_EQ(sheet.row_count(), 3u);
}

// A target with a leading slash starts at the package root, while any other is resolved against
// xl/, the folder of the workbook part. So "../xl/worksheets/b.xml" goes up from xl/ and down
// again to xl/worksheets/b.xml. The cells hold 1 and 2, so mixing up the two sheets would show.
TEST(XlsxWorkbook, FollowsRelativeAndAbsoluteRelationshipTargets) {
  ScratchDir dir;
  const std::string path = dir.file("targets.xlsx");
  write_zip(
      path,
      workbook_parts({
          {"Abs", sheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"), "/xl/worksheets/a.xml"},
          {"Rel", sheet_xml(R"(<row r="1"><c r="A1"><v>2</v></c></row>)"),
           "../xl/worksheets/b.xml"},
      }));
  const Workbook wb = Workbook::open(path);
  EXPECT_EQ(wb.sheet("Abs").cell(0, 0).number, 1);
  EXPECT_EQ(wb.sheet("Rel").cell(0, 0).number, 2);
}

TEST(XlsxWorkbook, PrefixedSpreadsheetNamespaceReadsTheSame) {
  // Writers built on the .NET packaging API bind the main namespace to a prefix.
  ScratchDir dir;
  const std::string path = dir.file("prefixed.xlsx");
  Parts parts = workbook_parts({{"S", ""}});
  // Only the workbook and sheet parts are replaced, so rId10 has to match the id in the
  // relationships that workbook_parts generated. The relationship namespace is bound to "rel"
  // instead of the customary "r", so lookups must go by namespace and not by prefix.
  parts["xl/workbook.xml"] = std::string("<x:workbook xmlns:x=\"") + kMainNs + "\" xmlns:rel=\"" +
                             kRelNs +
                             "\"><x:sheets><x:sheet name=\"Prefixed\" sheetId=\"1\" "
                             "rel:id=\"rId10\"/></x:sheets></x:workbook>";
  // The text is stored inline in the cell, so the test needs no shared string table. B2 is read
  // back as cell(1, 1).
  parts["xl/worksheets/sheet1.xml"] =
      std::string("<x:worksheet xmlns:x=\"") + kMainNs +
      "\"><x:sheetData><x:row r=\"2\"><x:c r=\"B2\" "
      "t=\"inlineStr\"><x:is><x:t>ok</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>";
  write_zip(path, parts);
  const Workbook wb = Workbook::open(path);
  EXPECT_THAT(wb.sheet_names(), ElementsAre("Prefixed"));
  EXPECT_EQ(wb.sheet("Prefixed").cell(1, 1).text, "ok");
}

TEST(XlsxWorkbook, MissingSheetIsNamed) {
  ScratchDir dir;
  const std::string path = dir.file("one.xlsx");
  write_zip(path, workbook_parts({{"Sheet1", sheet_xml("")}}));
  const Workbook wb = Workbook::open(path);
  try {
    wb.sheet("512オーバーでセルの色変わる条件書式");
    // FAIL() records the failure and returns from the test, so it does not end up in the catch
    // block below.
    FAIL() << "no error";
  } catch (const WorkbookError& e) {
    EXPECT_STREQ(e.what(), "シートが見つかりません: '512オーバーでセルの色変わる条件書式'");
  }
}

TEST(XlsxWorkbook, FilesThatAreNoWorkbookFailWithTheirOwnMessage) {
  ScratchDir dir;
  const std::string xls = dir.file("旧形式.xls");
  // Both lengths are explicit because the content holds zero bytes: 8 leading bytes and 512 zeros
  // make 520 bytes.
  write_bytes(xls, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'));
  const std::string garbage = dir.file("garbage.xlsx");
  write_bytes(garbage, "this is not a workbook at all\n");
  const std::string empty = dir.file("empty.xlsx");
  write_bytes(empty, "");
  const std::string no_book = dir.file("nobook.xlsx");
  // This is a readable zip with no xl/workbook.xml, so the expected message also names the part
  // that was not found.
  write_zip(no_book, {{"word/document.xml", "<document/>"}});
  const std::string truncated = dir.file("truncated.xlsx");
  {
    const std::string good = dir.file("good.xlsx");
    write_zip(good,
              workbook_parts({{"S", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}}));
    const std::string bytes = read_bytes(good);
    // A zip keeps its directory at the end, so the first half of a good file still begins like a
    // zip but cannot be listed. It gets the same message as plain garbage.
    write_bytes(truncated, bytes.substr(0, bytes.size() / 2));
  }
  const std::string folder = dir.file("");

  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {xls, "旧形式の.xlsファイルには対応していません。xlsx形式で保存し直してください: " + xls},
      {garbage, "Excelファイルを開けません: " + garbage + " (xlsx形式ではありません)"},
      {empty, "Excelファイルを開けません: " + empty + " (xlsx形式ではありません)"},
      {truncated, "Excelファイルを開けません: " + truncated + " (xlsx形式ではありません)"},
      {no_book, "Excelファイルを開けません: " + no_book +
                    " (xlsx形式ではありません: xl/workbook.xml がありません)"},
      {dir.file("なし.xlsx"), "Excelファイルが見つかりません: " + dir.file("なし.xlsx")},
      {folder, "Excelファイルが見つかりません: " + folder},
  };
  // The whole message is compared, path included. A file that opens by mistake yields "(no error)"
  // and fails the comparison too.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.path), c.expected) << c.path;
  }
}

TEST(XlsxWorkbook, SheetWhosePartIsMissingNamesTheSheet) {
  ScratchDir dir;
  const std::string path = dir.file("lost.xlsx");
  Parts parts = workbook_parts({{"Lost", sheet_xml("")}});
  // The relationship to the sheet stays in place and only its target is gone. Opening and listing
  // must still work, because the names come from the workbook part; the error is due when the
  // sheet is requested.
  parts.erase("xl/worksheets/sheet1.xml");
  write_zip(path, parts);
  const Workbook wb = Workbook::open(path);
  EXPECT_THAT(wb.sheet_names(), ElementsAre("Lost"));
  try {
    wb.sheet("Lost");
    FAIL() << "no error";
  } catch (const WorkbookError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'Lost'"));
    EXPECT_THAT(e.what(), HasSubstr(path));
  }
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
