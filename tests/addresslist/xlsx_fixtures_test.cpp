// Workbooks saved by other writers (openpyxl and LibreOffice; see the generator scripts beside
// them) and committed as they came out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "addresslist/address_list.h"
#include "addresslist/xlsx/workbook.h"

namespace plexaro::addresslist::xlsx {
namespace {

using ::testing::ElementsAre;

std::string fixture(const std::string& name) {
  // In steps: GCC 12 warns falsely (-Warray-bounds) on the chained + once gtest's headers come
  // precompiled.
  std::string path = PLEXARO_XLSX_FIXTURE_DIR;
  path += '/';
  path += name;
  return path;
}

struct Expected {
  std::size_t row, col;
  CellKind kind;
  std::string text_form;
};

TEST(XlsxOpenpyxlFixtures, ValuesAsStored) {
  // The no-refs copy places cells by order: the lone B3 of "Kinds" lands in A2 there.
  const struct {
    std::string file;
    std::size_t lone_error_row, lone_error_col;
  } files[] = {
      {"openpyxl_values.xlsx", 2, 1},
      {"openpyxl_iso_dates.xlsx", 2, 1},
      {"openpyxl_no_refs.xlsx", 1, 0},
  };
  const Expected data[] = {
      {0, 0, CellKind::Text, "器具名"},
      {0, 4, CellKind::Text, "位置"},
      {1, 0, CellKind::Text, "Spot (16ch) 1"},
      {1, 1, CellKind::Number, "101"},
      {2, 3, CellKind::Number, "17"},
      {2, 4, CellKind::Empty, ""},
      {3, 0, CellKind::Empty, ""},
      {4, 0, CellKind::Text, "  "},
      {4, 1, CellKind::Text, "103"},
      {4, 2, CellKind::Number, "2"},
      {4, 3, CellKind::Empty, ""},  // formula saved without a result
  };
  const Expected kinds[] = {
      {0, 0, CellKind::Boolean, "True"},
      {0, 1, CellKind::Boolean, "False"},
      {0, 2, CellKind::DateTime, "2024-05-01 12:30:00"},
      {0, 3, CellKind::DateTime, "2024-05-01 00:00:00"},
      {0, 4, CellKind::DateTime, "12:30:00"},
      {0, 5, CellKind::Error, "#N/A"},
      {0, 6, CellKind::Empty, ""},
      {0, 7, CellKind::Number, "2.5"},
      {0, 8, CellKind::Number, "3"},
      {0, 9, CellKind::Text, "ｱｲｳ 全角"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const Workbook wb = Workbook::open(fixture(f.file));
    EXPECT_THAT(wb.sheet_names(), ElementsAre("データ", "Kinds"));
    const Sheet s = wb.sheet("データ");
    EXPECT_EQ(s.row_count(), 5u);
    EXPECT_EQ(s.column_count(), 5u);
    for (const auto& e : data) {
      EXPECT_EQ(s.cell(e.row, e.col).kind, e.kind) << e.row << "," << e.col;
      EXPECT_EQ(cell_text_form(s.cell(e.row, e.col)), e.text_form) << e.row << "," << e.col;
    }
    const Sheet k = wb.sheet("Kinds");
    for (const auto& e : kinds) {
      EXPECT_EQ(k.cell(e.row, e.col).kind, e.kind) << e.col;
      EXPECT_EQ(cell_text_form(k.cell(e.row, e.col)), e.text_form) << e.col;
    }
    EXPECT_EQ(k.row_count(), f.lone_error_row + 1);
    EXPECT_EQ(k.cell(f.lone_error_row, f.lone_error_col).text, "#DIV/0!");
    EXPECT_EQ(k.cell(f.lone_error_row, f.lone_error_col).kind, CellKind::Error);
  }
}

TEST(XlsxLibreOfficeFixtures, SharedStringsStylesAndFormulaResults) {
  // The openpyxl workbook saved again by LibreOffice: texts become shared strings, dates get
  // LibreOffice's own escaped format codes, and formulas are stored with their results.
  const Workbook wb = Workbook::open(fixture("libreoffice_values.xlsx"));
  EXPECT_THAT(wb.sheet_names(), ElementsAre("データ", "Kinds"));
  const Expected data[] = {
      {0, 0, CellKind::Text, "器具名"}, {1, 0, CellKind::Text, "Spot (16ch) 1"},
      {1, 1, CellKind::Number, "101"},  {2, 4, CellKind::Empty, ""},
      {3, 0, CellKind::Empty, ""},      {4, 0, CellKind::Text, "  "},
      {4, 1, CellKind::Text, "103"},    {4, 2, CellKind::Number, "2"},
      {4, 3, CellKind::Number, "2"},  // =1+1 with its stored result
  };
  const Expected kinds[] = {
      {0, 0, CellKind::Boolean, "True"},  // =TRUE() with its stored result
      {0, 1, CellKind::Boolean, "False"},
      {0, 2, CellKind::DateTime, "2024-05-01 12:30:00"},
      {0, 3, CellKind::DateTime, "2024-05-01 00:00:00"},
      {0, 4, CellKind::DateTime, "12:30:00"},
      {0, 5, CellKind::Error, "#N/A"},
      {0, 6, CellKind::Number, "3"},  // =SUM(1,2)
      {0, 7, CellKind::Number, "2.5"},
      {0, 9, CellKind::Text, "ｱｲｳ 全角"},
      {2, 1, CellKind::Error, "#DIV/0!"},
  };
  const Sheet s = wb.sheet("データ");
  EXPECT_EQ(s.row_count(), 5u);
  for (const auto& e : data) {
    EXPECT_EQ(s.cell(e.row, e.col).kind, e.kind) << e.row << "," << e.col;
    EXPECT_EQ(cell_text_form(s.cell(e.row, e.col)), e.text_form) << e.row << "," << e.col;
  }
  const Sheet k = wb.sheet("Kinds");
  for (const auto& e : kinds) {
    EXPECT_EQ(k.cell(e.row, e.col).kind, e.kind) << e.row << "," << e.col;
    EXPECT_EQ(cell_text_form(k.cell(e.row, e.col)), e.text_form) << e.row << "," << e.col;
  }
}

TEST(XlsxLibreOfficeFixtures, UniverseBlockWorkbookSavedByLibreOfficeReadsWhole) {
  // The demo's universe-block rig (written by openpyxl) after LibreOffice saved it again: the
  // same 238 records in the same order as from the original.
  const auto result = read_address_list_tamsa(fixture("libreoffice_universe_blocks.xlsx"));
  ASSERT_EQ(result.records.size(), 238u);
  ASSERT_EQ(result.blocks.size(), 5u);
  EXPECT_EQ(result.blocks[4].universe, 5);
  EXPECT_EQ(result.blocks[4].position_label, "Side Booms");
  const AddressRecord& first = result.records.front();
  EXPECT_EQ(first, (AddressRecord{"Zeta Spot 1", "Zeta Spot", 16, 1, 1, 1, "FOH Truss"}));
  const AddressRecord& last = result.records.back();
  EXPECT_EQ(last, (AddressRecord{"ヘイザー 2", "ヘイザー", 2, 2, 5, 99, "Side Booms"}));
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
