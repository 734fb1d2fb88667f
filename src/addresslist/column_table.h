// The column-mapped layout seen as a table: the header row, the table's width and the labels of
// its columns. Shared by the reading of column labels and the record reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addresslist/xlsx/workbook.h"

namespace plexaro::addresslist::detail {

struct ColumnTable {
  std::size_t header_row = 0;  // 0-based sheet row
  std::size_t width = 0;       // columns 0 .. width-1
  std::vector<std::string> labels;
};

// Throws WorkbookError for a header_row outside the sheet.
ColumnTable column_table(const xlsx::Sheet& ws, const std::string& sheet_name,
                         std::int64_t header_row);

}  // namespace plexaro::addresslist::detail
