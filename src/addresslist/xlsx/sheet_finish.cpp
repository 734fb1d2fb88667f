// After the parse: the shared strings filled in, the cells sorted when
// the sheet stored them out of order, and the row index completed.
#include <algorithm>
#include <numeric>
#include <string>

#include "addresslist/xlsx/sheet_handler.h"

namespace plexaro::addresslist::xlsx::detail {

// Brings a parsed sheet into its final form. resolve() replaces the indexes held by pending cells
// with their texts, and finish() sorts if needed, closes the row index and measures the width.
// resolve() has to run before finish(): naming a faulty cell goes through row_of(), which reads
// rows_ for an unsorted sheet, and sorting empties rows_.
std::uint32_t SheetHandler::row_of(std::size_t i) const {
  if (unsorted_) return rows_[i];
  // With row starts 0, 0, 3 and i = 1, upper_bound stops at the 3, index 2, and one less gives row
  // 1. Empty rows share their start with the next filled row, and the search passes them all.
  const auto after =
      std::upper_bound(out_.row_begin.begin(), out_.row_begin.end(), static_cast<std::uint32_t>(i));
  return static_cast<std::uint32_t>(after - out_.row_begin.begin() - 1);
}

std::optional<std::string> SheetHandler::resolve(const SharedStrings& strings) {
  if (pending_ == 0) return std::nullopt;
  for (std::size_t i = 0; i < out_.cells.size(); ++i) {
    StoredCell& cell = out_.cells.stored(i);
    if (!cell.is_pending()) continue;
    // Until it is resolved, a pending cell keeps its string index in the length field.
    const std::size_t index = cell.length;
    if (index >= strings.items.size()) {
      return "共有文字列の番号が範囲外です (セル " + cell_label(row_of(i), cell.column) + ")";
    }
    // The cell points into the shared strings and copies nothing, so they must outlive the cells.
    cell.text = strings.items[index].data();
    cell.length = static_cast<std::uint32_t>(strings.items[index].size());
  }
  pending_ = 0;
  return std::nullopt;
}

void SheetHandler::finish() {
  if (unsorted_) sort_cells();
  // This closing entry gives the last row an end, so that row r spans row_begin[r] up to
  // row_begin[r + 1].
  out_.row_begin.push_back(static_cast<std::uint32_t>(out_.cells.size()));
  std::size_t widest = 0;
  for (std::size_t r = 0; r + 1 < out_.row_begin.size(); ++r) {
    if (out_.row_begin[r + 1] > out_.row_begin[r]) {
      // Cells are in column order by now, so a row's last cell is its rightmost.
      widest =
          std::max<std::size_t>(widest, out_.cells.stored(out_.row_begin[r + 1] - 1).column + 1);
    }
  }
  out_.column_count = widest;
}

// A later cell at the same place wins, as it would when the sheet is read cell by cell.
void SheetHandler::sort_cells() {
  std::vector<std::uint32_t> order(out_.cells.size());
  std::iota(order.begin(), order.end(), 0u);
  const auto column = [this](std::uint32_t i) { return out_.cells.stored(i).column; };
  // Stability keeps cells of the same place in reading order, which lets the loop below drop all
  // but the last of them.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return rows_[a] != rows_[b] ? rows_[a] < rows_[b] : column(a) < column(b);
  });
  CellStore cells;
  std::vector<std::uint32_t> row_begin;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t k = order[i];
    if (i + 1 < order.size() && rows_[order[i + 1]] == rows_[k] &&
        column(order[i + 1]) == column(k)) {
      continue;
    }
    if (rows_[k] >= row_begin.size())
      row_begin.resize(rows_[k] + 1, static_cast<std::uint32_t>(cells.size()));
    cells.push_back(out_.cells.stored(k));
  }
  out_.cells = std::move(cells);
  out_.row_begin = std::move(row_begin);
  rows_.clear();
}

}  // namespace plexaro::addresslist::xlsx::detail
