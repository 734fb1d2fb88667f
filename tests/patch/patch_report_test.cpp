// The patch workbook: its tables as the crew reads them, and the file read back through our own
// workbook reader (sheets, kinds of value, rows), and what a failed write leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addresslist/xlsx/workbook.h"
#include "patch/preflight.h"
#include "patch/report/patch_tables.h"
#include "preflight_support.h"
#include "support/temp_dir.h"

namespace plexaro::patch {
namespace {

namespace fs = std::filesystem;
using addresslist::AddressRecord;
using addresslist::xlsx::CellKind;
using test_support::entry;
using test_support::fixture;

// Two matched spots that clash, a par whose type has no match, a spot without a position.
struct Rig {
  // The records hold Spot 101 on 1.001-1.016 and Spot 102 on 1.010-1.025, so they share
  // 1.010-1.016. Par 201 starts at 2.505 with 8 channels and ends exactly on 512, so it brings no
  // range error. Spot 103 on 1.033-1.048 stays free of findings.
  std::vector<AddressRecord> records;
  console::TypeMatches matches;
  Rig() {
    records = {fixture("Spot", 16, 101, 1, 1), fixture("Spot", 16, 102, 1, 10),
               fixture("Par", 8, 201, 2, 505), fixture("Spot", 16, 103, 1, 33)};
    // Only two of the three Spots get a position, so the group table can show a whole-type row
    // beside a smaller row for one position.
    records[0].position = "上手";
    records[1].position = "上手";
    records[2].position = "床";
    records[0].fixture_name_raw = "スポット 1";
    // "Par" is left out of the matches on purpose: its console columns must stay blank and its row
    // must carry the warning. The helper takes only number, long name and footprint, so the mode
    // is set on the stored entry.
    matches["Spot"] = entry(3, "Zeta Spot", "16");
    matches["Spot"].Mode = "Standard";
  }
};

// A number is shown with a leading "#", so that the number 16 ("#16") and the text "16" cannot
// pass for each other in a comparison. A cell holding neither becomes an empty string, which looks
// the same as an empty text.
std::string text_of(const TableCell& cell) {
  if (const auto* s = std::get_if<std::string>(&cell)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(&cell)) return "#" + std::to_string(*n);
  return "";
}

TEST(PatchTables, PatchRowsCarryTheConsoleTypeTheChannelsAndTheFindingsThatNameThem) {
  const Rig rig;
  const auto report = check_patch(rig.records, rig.matches, {});
  const auto tables = patch_tables(rig.records, rig.matches, report);
  // The tests pick tables by index: patch, universes, findings, groups. The assertion stops the
  // test before an index can run past the vector.
  ASSERT_EQ(tables.size(), 4u);
  const Table& patch = tables[0];
  EXPECT_EQ(patch.name, "パッチ");
  ASSERT_EQ(patch.rows.size(), 4u);
  std::vector<std::vector<std::string>> shown;
  for (const auto& row : patch.rows) {
    // Every row must fill all columns, even when a type has no match; a short row would shift the
    // later cells under the wrong headers.
    ASSERT_EQ(row.size(), patch.headers.size());
    std::vector<std::string> cells;
    for (const auto& cell : row) cells.push_back(text_of(cell));
    shown.push_back(cells);
  }
  // Fixture ID, name, type, ch, No, LongName, Mode, footprint, universe, address, first, last,
  // position, findings.
  const std::vector<std::vector<std::string>> expected = {
      {"#101", "スポット 1", "Spot", "#16", "#3", "Zeta Spot", "Standard", "#16", "#1", "#1",
       "1.001", "1.016", "上手", "エラー: チャンネル重複 (ID 102、1.010-1.016)"},
      {"#102", "Spot 102", "Spot", "#16", "#3", "Zeta Spot", "Standard", "#16", "#1", "#10",
       "1.010", "1.025", "上手", "エラー: チャンネル重複 (ID 101、1.010-1.016)"},
      {"#201", "Par 201", "Par", "#8", "", "未照合", "", "", "#2", "#505", "2.505", "2.512", "床",
       "警告: 未照合"},
      {"#103", "Spot 103", "Spot", "#16", "#3", "Zeta Spot", "Standard", "#16", "#1", "#33",
       "1.033", "1.048", "", ""},
  };
  EXPECT_EQ(shown, expected);
}

TEST(PatchTables, UniversesFindingsAndGroupsAsTheCheckAndTheGroupPlanHaveThem) {
  const Rig rig;
  const auto report = check_patch(rig.records, rig.matches, {});
  const auto tables = patch_tables(rig.records, rig.matches, report);

  const Table& universes = tables[1];
  EXPECT_EQ(universes.headers.back(), "Fixture ID");
  // In universe 1 the used channels are 25 + 16 = 41, which leaves 512 - 41 = 471 free. The gap
  // 26-32 is only 7 long, so the run after 48 is the largest. The second row is for universe 2.
  ASSERT_EQ(universes.rows.size(), 2u);
  // Universe 1: channels 1-25 and 33-48 used, 7 shared; the largest free run 464 (49-512).
  EXPECT_EQ(
      universes.rows[0],
      (std::vector<TableCell>{std::int64_t{1}, std::int64_t{3}, std::int64_t{41}, std::int64_t{471},
                              std::int64_t{464}, std::int64_t{7}, std::string("101 Thru 103")}));

  const Table& findings = tables[2];
  // The sheet keeps the report's own order, so row 0 and findings[0] are the same finding, here
  // the overlap of the two Spots.
  ASSERT_EQ(findings.rows.size(), report.findings.size());
  EXPECT_EQ(text_of(findings.rows[0][0]), "エラー");
  EXPECT_EQ(text_of(findings.rows[0][1]), "チャンネル重複");
  EXPECT_EQ(text_of(findings.rows[0][4]), report.findings[0].message);

  const Table& groups = tables[3];
  // The Par has a position too, but with three rows in all there is no separate row for it.
  ASSERT_EQ(groups.rows.size(), 3u);  // Spot, Spot - 上手, Par
  EXPECT_EQ(groups.rows[0],
            (std::vector<TableCell>{std::int64_t{1}, std::string("Spot"), std::int64_t{3},
                                    std::string("Fixture 101 Thru 103")}));
  EXPECT_EQ(text_of(groups.rows[1][1]), "Spot - 上手");
  EXPECT_EQ(text_of(groups.rows[2][3]), "Fixture 201");
}

TEST(PatchTables, TheConsoleColumnAppearsOnceTheConsoleWasAsked) {
  const Rig rig;
  ConsolePatch console;
  ConsoleFixture house;
  house.number = 900;
  house.fixture_id = 900;
  house.name = "House 900";
  // The console fixture starts at channel 100, clear of the rig's channels in universe 1. Its
  // type_no 3 is the number of the Zeta Spot entry that is put into console.types below.
  house.fixture_type = "3 Zeta Spot Standard";
  house.type_no = 3;
  house.universe = 1;
  house.address = 100;
  console.fixtures.push_back(house);
  console.types.push_back(rig.matches.at("Spot"));
  const auto report = check_patch(rig.records, rig.matches, {}, console);
  const auto tables = patch_tables(rig.records, rig.matches, report);
  const Table& universes = tables[1];
  // The column is looked up by its header, since it is there only when a ConsolePatch was passed
  // to the check and a fixed index would tie the test to the layout.
  const auto column = std::find(universes.headers.begin(), universes.headers.end(),
                                std::string("コンソール上の既存機材"));
  // This must stop the test on failure: with end() the index computed next would lie past the row.
  ASSERT_NE(column, universes.headers.end());
  const auto at = static_cast<std::size_t>(column - universes.headers.begin());
  EXPECT_EQ(universes.rows[0][at], TableCell{std::int64_t{1}});
  // The patch sheet stays one row per workbook fixture.
  EXPECT_EQ(tables[0].rows.size(), rig.records.size());
}

TEST(PatchWorkbook, ReadsBackThroughOurReaderSheetBySheetWithNumbersAndTexts) {
  const Rig rig;
  const auto report = check_patch(rig.records, rig.matches, {});
  // The tables are a mutable copy, so single cells can be replaced by awkward values before they
  // are written.
  auto tables = patch_tables(rig.records, rig.matches, report);
  // A name with a control character and one longer than a cell may hold.
  tables[0].rows[3][1] = std::string("Spot\x01 103\t");
  // Row 2 is the Par; 40000 characters are more than the 32767 a cell holds.
  tables[0].rows[2][1] = std::string(40000, 'x');
  plexaro::test_support::TempDir dir;
  const std::string path = dir.file("デモ_パッチ表.xlsx");
  // The path is built from a u8string, so the Japanese name is taken as UTF-8 whatever narrow
  // encoding the platform uses.
  write_patch_workbook(fs::path(std::u8string(path.begin(), path.end())), tables);

  const auto workbook = addresslist::xlsx::Workbook::open(path);
  ASSERT_EQ(workbook.sheet_names(),
            (std::vector<std::string>{"パッチ", "ユニバース", "所見", "グループ"}));
  for (const Table& table : tables) {
    SCOPED_TRACE(table.name);
    const auto sheet = workbook.sheet(table.name);
    // The extra row is the header, which is also why table row n is read from sheet row n + 1
    // below.
    ASSERT_EQ(sheet.row_count(), table.rows.size() + 1);
    for (std::size_t col = 0; col < table.headers.size(); ++col) {
      EXPECT_EQ(sheet.cell(0, col).text, table.headers[col]);
    }
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
      for (std::size_t col = 0; col < table.headers.size(); ++col) {
        const TableCell& want = table.rows[row][col];
        const auto got = sheet.cell(row + 1, col);
        if (const auto* n = std::get_if<std::int64_t>(&want)) {
          EXPECT_EQ(got.kind, CellKind::Number) << row << "," << col;
          EXPECT_EQ(got.number, static_cast<double>(*n)) << row << "," << col;
        } else if (const auto* s = std::get_if<std::string>(&want)) {
          EXPECT_EQ(got.kind, CellKind::Text) << row << "," << col;
          // size() counts UTF-8 bytes, which are never fewer than the characters, so a text within
          // this bound cannot have been cut. The longer one is checked on its own after the loop.
          if (s->size() <= 32767) {
            EXPECT_EQ(got.text, *s) << row << "," << col;
          }
        } else {
          EXPECT_EQ(got.kind, CellKind::Empty) << row << "," << col;
        }
      }
    }
  }
  // The long name is cut to what a cell holds, with an ellipsis at its end.
  const auto patch_sheet = workbook.sheet("パッチ");
  // Table row 2 is sheet row 3 because of the header.
  const std::string long_name(patch_sheet.cell(3, 1).text);
  // The cell holds 32766 letters and the ellipsis, 32767 characters in all. The ellipsis takes
  // three bytes in UTF-8, hence the last three bytes compared next.
  EXPECT_EQ(long_name.size(), 32766u + std::string("…").size());
  EXPECT_EQ(long_name.substr(long_name.size() - 3), "…");
}

// Texts that XML or the workbook's own escapes could change, and a sheet long enough to be
// deflated in many pieces that must join into one part.
TEST(PatchWorkbook, EveryTextAndEveryRowOfALongSheetReadBackAsWritten) {
  // Each text has its own trap. A parser turns a plain CR LF into LF, and blanks at the ends can
  // be dropped. "_x0041_" is the workbook escape for "A" and must come back as the literal text.
  // The control character 1F and U+FFFE may not stand in XML 1.0 at all, so they only survive
  // through an escape.
  const std::vector<std::string> texts = {
      "a & b <c> \"d\" 'e'",
      " leading and trailing ",
      "\tTab\n",
      "line\r\nend",
      "_x0041_ stays _x0041_",
      "_x004_ _xZZZZ_ __x0042__",
      "\x1f\x7f",
      "\xef\xbf\xbe!",
      "ﾊﾝｶｸ と 全角",
      "🎛 Dimmer",
  };
  Table table{"パッチ", {"Fixture ID", "機材名"}, {}};
  for (const std::string& text : texts) table.rows.push_back({std::int64_t{-1}, text});
  constexpr std::int64_t kRows = 30000;
  for (std::int64_t i = 0; i < kRows; ++i) {
    // The largest number is 29999 * 1000003 = 29999089997, beyond 32 bits but still exact in a
    // double, so the equality check below is sound.
    table.rows.push_back({i * 1000003, "Spot " + std::to_string(i)});
  }
  plexaro::test_support::TempDir dir;
  const fs::path path = dir.path() / "long.xlsx";
  write_patch_workbook(path, {table});

  const auto workbook = addresslist::xlsx::Workbook::open(path.string());
  const auto sheet = workbook.sheet("パッチ");
  ASSERT_EQ(sheet.row_count(), table.rows.size() + 1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(sheet.cell(i + 1, 1).text, texts[i]) << i;
  }
  for (std::int64_t i = 0; i < kRows; ++i) {
    // The counted rows follow the header and the special texts, so row 0 of the loop is sheet row
    // texts.size() + 1.
    const auto row = static_cast<std::size_t>(i) + texts.size() + 1;
    // ASSERT ends the test at the first wrong row instead of printing up to 30000 failures.
    ASSERT_EQ(sheet.cell(row, 0).number, static_cast<double>(i * 1000003)) << row;
    ASSERT_EQ(sheet.cell(row, 1).text, "Spot " + std::to_string(i)) << row;
  }
}

TEST(PatchWorkbook, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  plexaro::test_support::TempDir dir;
  const fs::path target = dir.path() / "rig.xlsx";
  // The stream is a temporary that closes at the end of this statement, so the old content is on
  // disk before the writer runs.
  std::ofstream(target, std::ios::binary) << "old";
  // Two sheets of one name: the writer gives up after it has begun the temporary file.
  std::vector<Table> tables(2);
  tables[0].name = tables[1].name = "パッチ";
  EXPECT_THROW(write_patch_workbook(target, tables), std::runtime_error);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  std::vector<fs::path> left;
  for (const auto& item : fs::directory_iterator(dir.path())) left.push_back(item.path());
  // The old file must be the only entry in the folder; a temporary file left behind would show up
  // here under whatever name it has.
  EXPECT_EQ(left, std::vector<fs::path>{target});
}

TEST(PatchWorkbook, AFolderThatIsNotThereIsNamedInTheMessage) {
  plexaro::test_support::TempDir dir;
  const fs::path target = dir.path() / "missing" / "rig.xlsx";
  try {
    // An empty table list is enough, since the error has to come from creating the file.
    write_patch_workbook(target, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    // rfind from position 0 tests for a prefix. What follows the path is the reason for the
    // failure, which differs between platforms and is left open.
    EXPECT_EQ(message.rfind("ファイルを作成できません: " + target.string() + ": ", 0), 0u)
        << message;
  }
}

TEST(PatchTables, DefaultNamesComeFromTheWorkbooksName) {
  // The folder and the last extension are dropped, so "rig.v2.xlsx" keeps its inner ".v2". An
  // empty workbook name gives the bare suffix without a leading underscore.
  EXPECT_EQ(default_paperwork_name("shows/デモ 2026.xlsx", ".xlsx"), "デモ 2026_パッチ表.xlsx");
  EXPECT_EQ(default_paperwork_name("rig.v2.xlsx", ".pdf"), "rig.v2_パッチ表.pdf");
  EXPECT_EQ(default_paperwork_name("", ".pdf"), "パッチ表.pdf");
}

}  // namespace
}  // namespace plexaro::patch
