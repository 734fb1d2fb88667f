/*
 * Opens a workbook far enough to name its first sheet, preview rows as text and label the columns
 * below a chosen header row. The overloads that take a path open the workbook and pass the sheet
 * to those that take a Sheet, which do the work. Labels come from column_table, which the record
 * reader also calls, so a label picked from read_column_labels leads back to the same column as
 * long as the sheet and header row are the same. Nothing is kept between calls.
 */
#include "addresslist/column_table.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "addresslist/address_list.h"

namespace plexaro::addresslist {

namespace detail {

namespace {

// nullopt marks an empty header cell, which column_table later names by its position. Text is
// taken untrimmed, so "ID" and "ID " are two different labels.
std::optional<std::string> header_text(const xlsx::Cell& cell) {
  if (cell.empty()) return std::nullopt;
  if (cell.kind == xlsx::CellKind::Text) return std::string(cell.text);
  return xlsx::cell_text_form(cell);
}

// A label that is neither a real header text nor one handed out before: base, base.1, base.2...
std::string fresh_label(const std::string& base, bool try_base,
                        std::unordered_set<std::string>& taken) {
  // An "Unnamed: 3" may be free as it stands. The base of a repeat is a real header text and
  // already taken, so its caller passes false and numbering starts at once.
  if (try_base && taken.insert(base).second) return base;
  for (std::size_t k = 1;; ++k) {
    std::string candidate = base + "." + std::to_string(k);
    if (taken.insert(candidate).second) return candidate;
  }
}

}  // namespace

// The sheet name serves only the error message; the rows come from ws.
ColumnTable column_table(const xlsx::Sheet& ws, const std::string& sheet_name,
                         std::int64_t header_row) {
  const std::size_t rows = ws.row_count();
  // The sign is tested first, since a negative value cast to unsigned would become a huge row
  // number. With no rows every header_row fails, and the message needs its own wording because
  // rows - 1 would wrap.
  if (header_row < 0 || static_cast<std::uint64_t>(header_row) >= rows) {
    const std::string range = rows == 0 ? std::string("シートに行がありません")
                                        : "指定できるのは 0〜" + std::to_string(rows - 1) + " です";
    throw WorkbookError("ヘッダー行 " + std::to_string(header_row) + " はシート '" + sheet_name +
                        "' の範囲外です(" + range + ")。");
  }
  ColumnTable table;
  table.header_row = static_cast<std::size_t>(header_row);
  // Rows above the header, such as a title, don't widen the table. A data row longer than the
  // header does, and its extra columns get "Unnamed: " labels.
  for (std::size_t r = table.header_row; r < rows; ++r) {
    table.width = std::max(table.width, ws.row_width(r));
  }

  std::vector<std::optional<std::string>> texts(table.width);
  std::unordered_set<std::string> taken;
  // All header texts are collected before any label is made up. For A, A, A.1 the second column
  // finds A.1 taken and becomes A.2, leaving A.1 to the third.
  for (std::size_t c = 0; c < table.width; ++c) {
    texts[c] = header_text(ws.cell(table.header_row, c));
    if (texts[c]) taken.insert(*texts[c]);
  }
  // The first column with a text keeps it; later repeats and empty header cells get labels
  // that no real header text and no other label uses.
  std::unordered_set<std::string> kept;
  table.labels.reserve(table.width);
  for (std::size_t c = 0; c < table.width; ++c) {
    if (!texts[c]) {
      table.labels.push_back(fresh_label("Unnamed: " + std::to_string(c), true, taken));
    } else if (kept.insert(*texts[c]).second) {
      table.labels.push_back(*texts[c]);
    } else {
      table.labels.push_back(fresh_label(*texts[c], false, taken));
    }
  }
  return table;
}

}  // namespace detail

namespace {
// The reference must not outlive the workbook, so callers use or copy the name while it is still
// alive.
const std::string& first_name(const xlsx::Workbook& workbook, const std::string& excel_path) {
  if (workbook.sheet_names().empty()) {
    throw WorkbookError("ブックにシートがありません: " + excel_path);
  }
  return workbook.sheet_names().front();
}
}  // namespace

std::string first_sheet_name(const std::string& excel_path) {
  return first_name(xlsx::Workbook::open(excel_path), excel_path);
}

FirstSheet read_first_sheet(const std::string& excel_path, const xlsx::ReadOptions& options) {
  const auto workbook = xlsx::Workbook::open(excel_path, options);
  const std::string& name = first_name(workbook, excel_path);
  return FirstSheet{name, workbook.sheet(name)};
}

std::vector<std::vector<std::optional<std::string>>> read_preview(const std::string& excel_path,
                                                                  const std::string& sheet_name,
                                                                  std::size_t max_rows) {
  return read_preview(xlsx::Workbook::open(excel_path).sheet(sheet_name), max_rows);
}

std::vector<std::vector<std::optional<std::string>>> read_preview(const xlsx::Sheet& ws,
                                                                  std::size_t max_rows) {
  const std::size_t rows = std::min(max_rows, ws.row_count());
  std::size_t width = 0;
  // Only the rows shown count towards the width; a wider row further down has no effect. Each
  // preview row is then given this width, so the result is rectangular.
  for (std::size_t r = 0; r < rows; ++r) width = std::max(width, ws.row_width(r));
  std::vector<std::vector<std::optional<std::string>>> preview(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    preview[r].resize(width);
    for (std::size_t c = 0; c < width; ++c) {
      const xlsx::Cell cell = ws.cell(r, c);
      if (!cell.empty()) preview[r][c] = xlsx::cell_text_form(cell);
    }
  }
  return preview;
}

std::vector<std::string> read_column_labels(const std::string& excel_path,
                                            const std::string& sheet_name,
                                            std::int64_t header_row) {
  return read_column_labels(xlsx::Workbook::open(excel_path).sheet(sheet_name), sheet_name,
                            header_row);
}

std::vector<std::string> read_column_labels(const xlsx::Sheet& ws, const std::string& sheet_name,
                                            std::int64_t header_row) {
  return detail::column_table(ws, sheet_name, header_row).labels;
}

}  // namespace plexaro::addresslist
