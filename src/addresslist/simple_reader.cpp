// The column-mapped layout: one header row of labels, one fixture per row below it.
#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "addresslist/address_list.h"
#include "addresslist/column_table.h"
#include "text/text.h"

namespace plexaro::addresslist {

namespace {

// One key of the mapping and its column, or the error of a row that needs it: a key left unset
// or a label the header lacks fails at the first row that would have used it, not before.
class MappedColumn {
 public:
  MappedColumn(const std::optional<std::string>& label, const char* key_name,
               const std::unordered_map<std::string, std::size_t>& columns,
               const std::string& sheet_name)
      : set_(label.has_value()) {
    if (!label) {
      error_ = std::string("「") + key_name + "」の列が指定されていません。";
      return;
    }
    const auto found = columns.find(*label);
    if (found == columns.end()) {
      error_ = std::string("「") + key_name + "」の列「" + *label + "」がシート '" + sheet_name +
               "' の見出しにありません。";
      return;
    }
    column_ = found->second;
  }

  bool set() const { return set_; }
  // The column, or nullopt with error() telling why not.
  const std::optional<std::size_t>& column() const { return column_; }
  const std::string& error() const { return error_; }

 private:
  bool set_;
  std::optional<std::size_t> column_;
  std::string error_;
};

struct Columns {
  std::size_t id;
  MappedColumn universe, address, name, position;
};

// The cell's text form, trimmed. A text cell's form is its text, so it is trimmed where it lies
// rather than copied first.
std::string trimmed_text(const xlsx::Cell& cell) {
  if (cell.kind == xlsx::CellKind::Text) return text::trim(cell.text);
  return text::trim(xlsx::cell_text_form(cell));
}

enum class RowResult { Skipped, Kept, Failed };

// Row `r` into `record`; on Failed, `error` names the column mapping fault the row ran into.
RowResult read_row(const xlsx::Sheet& ws, std::size_t r, const Columns& cols, AddressRecord& record,
                   const std::string*& error) {
  const auto needed = [&](const MappedColumn& column) -> const std::optional<std::size_t>& {
    if (!column.column()) error = &column.error();
    return column.column();
  };
  const xlsx::Cell& id_cell = ws.cell(r, cols.id);
  if (id_cell.empty()) return RowResult::Skipped;
  const auto fixture_id = read_whole_number(id_cell);
  if (!fixture_id) return RowResult::Skipped;
  if (!needed(cols.universe)) return RowResult::Failed;
  const auto universe = read_whole_number(ws.cell(r, *cols.universe.column()));
  if (!universe) return RowResult::Skipped;
  if (!needed(cols.address)) return RowResult::Failed;
  const auto address = read_whole_number(ws.cell(r, *cols.address.column()));
  if (!address) return RowResult::Skipped;

  if (!needed(cols.name)) return RowResult::Failed;
  const xlsx::Cell& name_cell = ws.cell(r, *cols.name.column());
  std::string name = name_cell.empty() ? std::string("nan") : trimmed_text(name_cell);
  std::string position;
  if (cols.position.set()) {
    if (!needed(cols.position)) return RowResult::Failed;
    const xlsx::Cell& cell = ws.cell(r, *cols.position.column());
    if (!cell.empty()) position = trimmed_text(cell);
  }

  auto [type_name, channel_count] = parse_fixture_name(name);
  record =
      AddressRecord{std::move(name), std::move(type_name), channel_count, *fixture_id, *universe,
                    *address,        std::move(position)};
  return RowResult::Kept;
}

// Rows [begin, end) into their slots; stops at the first failing row, whose error it returns.
const std::string* read_rows(const xlsx::Sheet& ws, std::size_t first_row, std::size_t begin,
                             std::size_t end, const Columns& cols,
                             std::vector<AddressRecord>& slots, std::vector<char>& kept) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::string* error = nullptr;
    switch (read_row(ws, first_row + i, cols, slots[i], error)) {
      case RowResult::Kept:
        kept[i] = 1;
        break;
      case RowResult::Skipped:
        break;
      case RowResult::Failed:
        return error;
    }
  }
  return nullptr;
}

// Large lists are read in a few stretches of rows at once; the rows do not depend on each other.
constexpr std::size_t kRowsPerStretch = 16384;
constexpr std::size_t kMaxStretches = 4;

}  // namespace

std::vector<AddressRecord> read_address_list_simple(const std::string& excel_path,
                                                    const std::string& sheet_name,
                                                    std::int64_t header_row,
                                                    const ColumnMapping& mapping) {
  const xlsx::Sheet ws = xlsx::Workbook::open(excel_path).sheet(sheet_name);
  const detail::ColumnTable table = detail::column_table(ws, sheet_name, header_row);
  std::unordered_map<std::string, std::size_t> columns;
  for (std::size_t c = 0; c < table.labels.size(); ++c) columns.emplace(table.labels[c], c);

  const MappedColumn id_col(mapping.fixture_id, "Fixture ID", columns, sheet_name);
  if (!id_col.column()) throw WorkbookError(id_col.error());
  const Columns cols{*id_col.column(),
                     MappedColumn(mapping.universe, "Universe", columns, sheet_name),
                     MappedColumn(mapping.address, "Address", columns, sheet_name),
                     MappedColumn(mapping.fixture_name, "Fixture名", columns, sheet_name),
                     MappedColumn(mapping.position, "設置場所", columns, sheet_name)};

  // One slot per row, filled in place and closed up at the end, so that the stretches need no
  // lists of their own.
  const std::size_t first_row = table.header_row + 1;
  const std::size_t count = ws.row_count() - first_row;
  std::vector<AddressRecord> records(count);
  std::vector<char> kept(count, 0);

  const std::size_t stretches = std::clamp<std::size_t>(
      std::min<std::size_t>(count / kRowsPerStretch, std::thread::hardware_concurrency()), 1,
      kMaxStretches);
  const std::size_t per = (count + stretches - 1) / stretches;
  std::vector<std::future<const std::string*>> others;
  for (std::size_t s = 1; s < stretches; ++s) {
    const std::size_t begin = std::min(count, s * per), end = std::min(count, begin + per);
    try {
      others.push_back(std::async(std::launch::async, [&, begin, end] {
        return read_rows(ws, first_row, begin, end, cols, records, kept);
      }));
    } catch (const std::system_error&) {
      // No thread to be had: this stretch is read below with the first.
      others.push_back(std::async(std::launch::deferred, [&, begin, end] {
        return read_rows(ws, first_row, begin, end, cols, records, kept);
      }));
    }
  }
  // The first failing row in sheet order decides the error, as when the rows are read one by one.
  const std::string* error = read_rows(ws, first_row, 0, std::min(count, per), cols, records, kept);
  std::exception_ptr thrown;
  for (auto& other : others) {
    try {
      const std::string* later = other.get();
      if (error == nullptr && !thrown) error = later;
    } catch (...) {
      if (error == nullptr && !thrown) thrown = std::current_exception();
    }
  }
  if (error != nullptr) throw WorkbookError(*error);
  if (thrown) std::rethrow_exception(thrown);

  std::size_t out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i] == 0) continue;
    if (out != i) records[out] = std::move(records[i]);
    ++out;
  }
  records.resize(out);
  if (out < count / 2) records.shrink_to_fit();
  return records;
}

}  // namespace plexaro::addresslist
