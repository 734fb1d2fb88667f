// The column-mapped layout: one header row of labels, one fixture per row below it.
#include <unordered_map>

#include "addresslist/address_list.h"
#include "addresslist/column_table.h"
#include "text/text.h"

namespace plexaro::addresslist {

namespace {

// One key of the mapping, resolved to its column only when a row first needs it, so that a key
// left unset fails at the point where the rows would have used it.
class MappedColumn {
 public:
  MappedColumn(const std::optional<std::string>& label, const char* key_name,
               const std::unordered_map<std::string, std::size_t>& columns,
               const std::string& sheet_name)
      : label_(label), key_name_(key_name), columns_(columns), sheet_name_(sheet_name) {}

  bool set() const { return label_.has_value(); }

  std::size_t column() {
    if (!column_) {
      if (!label_) {
        throw WorkbookError(std::string("「") + key_name_ + "」の列が指定されていません。");
      }
      const auto found = columns_.find(*label_);
      if (found == columns_.end()) {
        throw WorkbookError(std::string("「") + key_name_ + "」の列「" + *label_ + "」がシート '" +
                            sheet_name_ + "' の見出しにありません。");
      }
      column_ = found->second;
    }
    return *column_;
  }

 private:
  const std::optional<std::string>& label_;
  const char* key_name_;
  const std::unordered_map<std::string, std::size_t>& columns_;
  const std::string& sheet_name_;
  std::optional<std::size_t> column_;
};

}  // namespace

std::vector<AddressRecord> read_address_list_simple(const std::string& excel_path,
                                                    const std::string& sheet_name,
                                                    std::int64_t header_row,
                                                    const ColumnMapping& mapping) {
  const xlsx::Sheet ws = xlsx::Workbook::open(excel_path).sheet(sheet_name);
  const detail::ColumnTable table = detail::column_table(ws, sheet_name, header_row);
  std::unordered_map<std::string, std::size_t> columns;
  for (std::size_t c = 0; c < table.labels.size(); ++c) columns.emplace(table.labels[c], c);

  MappedColumn id_col(mapping.fixture_id, "Fixture ID", columns, sheet_name);
  MappedColumn universe_col(mapping.universe, "Universe", columns, sheet_name);
  MappedColumn address_col(mapping.address, "Address", columns, sheet_name);
  MappedColumn name_col(mapping.fixture_name, "Fixture名", columns, sheet_name);
  MappedColumn position_col(mapping.position, "設置場所", columns, sheet_name);
  const std::size_t id_column = id_col.column();

  std::vector<AddressRecord> records;
  for (std::size_t r = table.header_row + 1; r < ws.row_count(); ++r) {
    const xlsx::Cell& id_cell = ws.cell(r, id_column);
    if (id_cell.empty()) continue;
    const auto fixture_id = read_whole_number(id_cell);
    if (!fixture_id) continue;
    const auto universe = read_whole_number(ws.cell(r, universe_col.column()));
    if (!universe) continue;
    const auto address = read_whole_number(ws.cell(r, address_col.column()));
    if (!address) continue;

    const xlsx::Cell& name_cell = ws.cell(r, name_col.column());
    std::string name =
        name_cell.empty() ? std::string("nan") : text::trim(xlsx::cell_text_form(name_cell));
    std::string position;
    if (position_col.set()) {
      const xlsx::Cell& cell = ws.cell(r, position_col.column());
      if (!cell.empty()) position = text::trim(xlsx::cell_text_form(cell));
    }

    auto [type_name, channel_count] = parse_fixture_name(name);
    records.push_back(AddressRecord{std::move(name), std::move(type_name), channel_count,
                                    *fixture_id, *universe, *address, std::move(position)});
  }
  return records;
}

}  // namespace plexaro::addresslist
