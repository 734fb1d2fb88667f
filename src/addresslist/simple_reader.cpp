// The column-mapped layout: one header row of labels, one fixture per row below it.
#include <algorithm>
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

// An ASCII byte is a whole code point: no UTF-8 sequence takes one in.
bool is_ascii_non_blank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 && !text::is_white_space(u);
}

// Most texts begin and end with a letter or digit: nothing to trim, nothing to decode.
void assign_trimmed(std::string& out, std::string_view s) {
  if (!s.empty() && is_ascii_non_blank(s.front()) && is_ascii_non_blank(s.back())) {
    out.assign(s);
  } else {
    out = text::trim(s);
  }
}

// The cell's text form, trimmed, into `out` (reusing its room). A text cell's form is its text,
// so it is trimmed where it lies rather than copied first.
void assign_trimmed_text(std::string& out, const xlsx::Cell& cell) {
  if (cell.kind == xlsx::CellKind::Text) {
    assign_trimmed(out, cell.text);
  } else {
    assign_trimmed(out, xlsx::cell_text_form(cell));
  }
}

enum class RowResult { Skipped, Kept, Failed };

// Row `r` into `record`, whose every field a kept row sets anew; on Failed, `error` names the
// column mapping fault the row ran into.
RowResult read_row(const xlsx::Sheet& ws, std::size_t r, const Columns& cols, AddressRecord& record,
                   const std::string*& error) {
  const auto needed = [&](const MappedColumn& column) -> const std::optional<std::size_t>& {
    if (!column.column()) error = &column.error();
    return column.column();
  };
  const xlsx::Cell id_cell = ws.cell(r, cols.id);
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
  const xlsx::Cell name_cell = ws.cell(r, *cols.name.column());
  if (name_cell.empty()) {
    record.fixture_name_raw.assign("nan");
  } else {
    assign_trimmed_text(record.fixture_name_raw, name_cell);
  }
  record.position.clear();
  if (cols.position.set()) {
    if (!needed(cols.position)) return RowResult::Failed;
    const xlsx::Cell cell = ws.cell(r, *cols.position.column());
    if (!cell.empty()) assign_trimmed_text(record.position, cell);
  }

  parse_fixture_name(record.fixture_name_raw, record.type_name, record.channel_count);
  record.fixture_id = *fixture_id;
  record.universe = *universe;
  record.address = *address;
  return RowResult::Kept;
}

}  // namespace

std::vector<AddressRecord> read_address_list_simple(const std::string& excel_path,
                                                    const std::string& sheet_name,
                                                    std::int64_t header_row,
                                                    const ColumnMapping& mapping) {
  return read_address_list_simple(xlsx::Workbook::open(excel_path).sheet(sheet_name), sheet_name,
                                  header_row, mapping);
}

void read_address_list_simple(const xlsx::Sheet& ws, const std::string& sheet_name,
                              std::int64_t header_row, const ColumnMapping& mapping,
                              const RecordSink& sink) {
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
  const std::size_t first_row = table.header_row + 1;

  // A row fails only on a column of the mapping that is missing, and no row is kept without every
  // column it uses: a read that fails has kept nothing, so the sink sees records only of a read
  // that succeeds.
  AddressRecord record;
  for (std::size_t r = first_row; r < ws.row_count(); ++r) {
    const std::string* error = nullptr;
    switch (read_row(ws, r, cols, record, error)) {
      case RowResult::Kept:
        sink(record);
        break;
      case RowResult::Skipped:
        break;
      case RowResult::Failed:
        throw WorkbookError(*error);
    }
  }
}

std::vector<AddressRecord> read_address_list_simple(const xlsx::Sheet& ws,
                                                    const std::string& sheet_name,
                                                    std::int64_t header_row,
                                                    const ColumnMapping& mapping) {
  // Room for every row at once: growing would hold the old and the new copy together.
  std::vector<AddressRecord> records;
  records.reserve(ws.row_count());
  read_address_list_simple(ws, sheet_name, header_row, mapping, [&records](AddressRecord& record) {
    records.push_back(std::move(record));
  });
  if (records.size() < records.capacity() / 2) records.shrink_to_fit();
  return records;
}

}  // namespace plexaro::addresslist
