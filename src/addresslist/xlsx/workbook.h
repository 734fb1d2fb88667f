// Our own Office Open XML workbook (.xlsx) reader: libzip for the container; for the XML of the
// sheets and shared strings a tokenizer of our own, with expat for anything it does not know and
// for the other parts; streaming (a sheet is never held as a DOM). It tells the kinds of stored
// values apart the way the address-list readers need them; formula cells give the result the
// workbook stored for them.
//
// Threads: a Workbook is used by one thread at a time (it holds the open zip archive). A Sheet is
// immutable once returned and may be read from any thread; copies share the same cells. By
// default no call starts a thread: every part is inflated and read on the calling thread, over
// the one handle on the file that open() took. ReadOptions::inflate_ahead lets sheet() start one
// helper thread at a time, which it joins before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::addresslist::xlsx {

enum class CellKind { Empty, Number, Text, Boolean, Error, DateTime };

// One stored value. `text` views into storage owned by the Sheet that handed out the cell (shared
// strings are stored once per workbook); it stays valid as long as any copy of that Sheet lives.
// Number: `number`. Boolean: `boolean`. Text: `text`. Error: `text` such as "#N/A".
// DateTime: `number` is the serial day number in the 1900 date system (whole days since
// 1899-12-30, fraction = time of day), already converted when the workbook uses the 1904 system.
struct Cell {
  std::string_view text;
  double number = 0;
  CellKind kind = CellKind::Empty;
  bool boolean = false;

  bool empty() const { return kind == CellKind::Empty; }
};

// Message in Japanese that names the file, the sheet or the part; shown after "エラー: ".
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReadOptions {
  // The sheet part and the shared strings are inflated on one helper thread, a few chunks ahead
  // of the calling thread, which reads them. With a second core free this hides most of the
  // inflating; on one core it only adds switches. The results and errors are the same either way.
  bool inflate_ahead = false;
};

namespace detail {
struct SheetData;
struct WorkbookData;
}  // namespace detail

// A whole sheet. Rows are indexed from 0 = sheet row 1, columns from 0 = column A.
class Sheet {
 public:
  Sheet();

  // Last row that holds a value + 1; 0 for a sheet without values. Empty styled cells (which
  // some writers emit down to the sheet's end) do not count.
  std::size_t row_count() const;
  // Widest row_width over all rows.
  std::size_t column_count() const;
  // Columns in row `row` up to and including its last non-empty cell (trailing empties trimmed);
  // 0 for an empty row or a row beyond row_count().
  std::size_t row_width(std::size_t row) const;
  // The cell, or an Empty cell when out of range or not stored. Cells are kept packed, so this
  // hands out a copy (its text still views the Sheet's storage).
  Cell cell(std::size_t row, std::size_t col) const;
  // Row `row` as cells 0 .. row_width(row)-1 (empty vector for an empty row).
  std::vector<Cell> row(std::size_t row) const;
  // Column `col` of rows `first` .. `first + count - 1` into `out`, one cell a row (Empty where
  // none is stored, or below the last row): a walk down a column reads its cells in one tight
  // loop, which keeps many of them on their way from memory at once.
  void column(std::size_t col, std::size_t first, std::size_t count, Cell* out) const;

 private:
  friend class Workbook;
  explicit Sheet(std::shared_ptr<const detail::SheetData> data);
  std::shared_ptr<const detail::SheetData> data_;
};

class Workbook {
 public:
  // Opens the workbook at `path` (UTF-8, non-ASCII names work on every platform) and reads its
  // sheet list and styles. Throws WorkbookError: missing file, not a zip, a legacy .xls file,
  // missing workbook parts, malformed or hostile XML, oversized parts. The shared strings are
  // read with the first sheet, so their faults surface from sheet().
  static Workbook open(const std::string& path, const ReadOptions& options = {});

  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  const std::string& path() const;
  // Sheet names in workbook order.
  const std::vector<std::string>& sheet_names() const;
  bool has_sheet(const std::string& name) const;
  // Reads the named sheet whole. Throws WorkbookError "シートが見つかりません: '{name}'" for a
  // missing sheet, and for a broken or hostile sheet or shared-strings part.
  Sheet sheet(const std::string& name) const;

 private:
  explicit Workbook(std::unique_ptr<detail::WorkbookData> data);
  std::unique_ptr<detail::WorkbookData> data_;
};

// The text form of a value: a whole number as "3" (not "3.0"), other numbers in their shortest
// round-trip form ("2.5"), booleans "True"/"False", a date or date-time as "2024-05-01 00:00:00",
// a time of day alone (serial below 1) as "12:30:00", texts and errors as stored, Empty as "".
std::string cell_text_form(const Cell& cell);

// "AB12" -> column 27 (0-based), row 11 (0-based). False for anything that is not a cell reference
// within the sheet limits (columns A..XFD, rows 1..1048576). No allocation.
bool parse_cell_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& col);

// Sheet limits of the format.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

}  // namespace plexaro::addresslist::xlsx
