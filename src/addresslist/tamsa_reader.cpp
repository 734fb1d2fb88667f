// The universe-block layout: blocks of two columns side by side, found from rows 7 to 9, each
// walked down from row 10.

#include <algorithm>
#include <array>
#include <charconv>

#include "addresslist/address_list.h"
#include "text/text.h"

namespace plexaro::addresslist {

namespace {

// The first row below the universe row that the walk of a block looks at.
constexpr std::int64_t kFirstBlockRow = 10;

// Rows and columns counted from 1; anything outside the sheet holds no value.
xlsx::Cell cell_at(const xlsx::Sheet& ws, std::int64_t row, std::int64_t col) {
  if (row < 1 || col < 1) return {};
  return ws.cell(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(col - 1));
}

std::string position_label(const xlsx::Cell& cell) {
  switch (cell.kind) {
    case xlsx::CellKind::Empty:
      return {};
    case xlsx::CellKind::Number:
      if (cell.number == 0) return {};
      break;
    case xlsx::CellKind::Boolean:
      if (!cell.boolean) return {};
      break;
    default:
      break;
  }
  return text::trim(xlsx::cell_text_form(cell));
}

// "16ch", "16 ch", "１６ch": digits, optional blanks, "ch" and nothing else (already trimmed).
std::optional<std::int64_t> channel_count_of(std::string_view trimmed) {
  if (trimmed.size() < 3 || trimmed.substr(trimmed.size() - 2) != "ch") return std::nullopt;
  const std::u32string s = text::to_u32(trimmed.substr(0, trimmed.size() - 2));
  std::size_t digits_end = s.size();
  while (digits_end > 0 && text::is_white_space(s[digits_end - 1])) --digits_end;
  if (digits_end == 0) return std::nullopt;
  const text::DigitRun run = text::read_digit_run(std::u32string_view(s).substr(0, digits_end));
  if (run.length != digits_end) return std::nullopt;
  return run.value;
}

}  // namespace

std::vector<UniverseBlock> find_tamsa_blocks(const xlsx::Sheet& ws, int header_row,
                                             int universe_row, int max_col) {
  std::vector<UniverseBlock> blocks;
  for (std::int64_t c = 1; c <= max_col; ++c) {
    if (cell_at(ws, header_row, c).empty()) continue;
    const xlsx::Cell& marker = cell_at(ws, universe_row, c + 1);
    if (marker.kind != xlsx::CellKind::Text ||
        marker.text.find("univ:") == std::string_view::npos) {
      continue;
    }
    const auto universe = read_whole_number(cell_at(ws, universe_row, c));
    if (!universe) continue;
    blocks.push_back({c, c + 1, *universe, position_label(cell_at(ws, header_row - 1, c))});
  }
  return blocks;
}

std::optional<std::pair<std::string, std::int64_t>> parse_tamsa_channel_header(
    const xlsx::Cell& id_val, const xlsx::Cell& addr_val) {
  if (id_val.kind != xlsx::CellKind::Text || addr_val.kind != xlsx::CellKind::Text) {
    return std::nullopt;
  }
  const auto count = channel_count_of(text::trim(addr_val.text));
  if (!count) return std::nullopt;
  return std::pair{text::trim(id_val.text), *count};
}

std::optional<std::pair<std::int64_t, std::int64_t>> parse_tamsa_data_row(
    const xlsx::Cell& id_val, const xlsx::Cell& addr_val) {
  const auto id = read_whole_number(id_val);
  if (!id) return std::nullopt;
  const auto address = read_whole_number(addr_val);
  if (!address) return std::nullopt;
  return std::pair{*id, *address};
}

namespace {

// Calls `visit(id, addr)` for the block's two cells of every row from the first block row down,
// while it returns true.
template <class Visit>
void walk_down(const xlsx::Sheet& ws, const UniverseBlock& block, Visit visit) {
  constexpr std::size_t kBatch = 256;
  std::array<xlsx::Cell, kBatch> ids;
  std::array<xlsx::Cell, kBatch> addresses;
  const std::size_t rows = ws.row_count();
  for (std::size_t from = kFirstBlockRow - 1; from < rows; from += kBatch) {
    const std::size_t count = std::min(kBatch, rows - from);
    ws.column(static_cast<std::size_t>(block.id_col - 1), from, count, ids.data());
    ws.column(static_cast<std::size_t>(block.addr_col - 1), from, count, addresses.data());
    for (std::size_t i = 0; i < count; ++i) {
      if (!visit(ids[i], addresses[i])) return;
    }
  }
}

// Every record of the blocks, in block order and down each block.
void walk_blocks(const xlsx::Sheet& ws, const std::vector<UniverseBlock>& blocks,
                 const RecordSink& sink) {
  AddressRecord record;
  for (const UniverseBlock& block : blocks) {
    std::optional<std::pair<std::string, std::int64_t>> current;
    bool gap = false;  // the row above was empty in both columns
    walk_down(ws, block, [&](const xlsx::Cell& id_val, const xlsx::Cell& addr_val) {
      if (id_val.empty() && addr_val.empty()) {
        // One empty row is a gap inside the block; two in a row end it.
        if (gap) return false;
        gap = true;
        return true;
      }
      gap = false;
      if (auto header = parse_tamsa_channel_header(id_val, addr_val)) {
        current = std::move(header);
        return true;
      }
      if (!current || current->first.empty()) return true;
      if (const auto data = parse_tamsa_data_row(id_val, addr_val)) {
        char id_text[24];
        const auto id_end = std::to_chars(id_text, id_text + sizeof id_text, data->first).ptr;
        record.fixture_name_raw.assign(current->first)
            .append(" ")
            .append(id_text, static_cast<std::size_t>(id_end - id_text));
        record.type_name.assign(current->first);
        record.channel_count = current->second;
        record.fixture_id = data->first;
        record.universe = block.universe;
        record.address = data->second;
        record.position.assign(block.position_label);
        sink(record);
      }
      return true;
    });
  }
}

// At least as many as the records: every record takes a value in its block's ID column below
// the universe row.
std::size_t record_bound(const xlsx::Sheet& ws, const std::vector<UniverseBlock>& blocks) {
  std::size_t bound = 0;
  for (const UniverseBlock& block : blocks) {
    walk_down(ws, block, [&bound](const xlsx::Cell& id_val, const xlsx::Cell&) {
      if (!id_val.empty()) ++bound;
      return true;
    });
  }
  return bound;
}

}  // namespace

TamsaResult read_address_list_tamsa(const std::string& excel_path, const std::string& sheet_name,
                                    const xlsx::ReadOptions& options) {
  const xlsx::Sheet ws = xlsx::Workbook::open(excel_path, options).sheet(sheet_name);
  TamsaResult result;
  result.blocks = find_tamsa_blocks(ws);
  // Room for every record at once: growing would hold the old and the new copy together.
  result.records.reserve(record_bound(ws, result.blocks));
  walk_blocks(ws, result.blocks,
              [&](AddressRecord& record) { result.records.push_back(std::move(record)); });
  return result;
}

std::vector<UniverseBlock> read_address_list_tamsa(const std::string& excel_path,
                                                   const std::string& sheet_name,
                                                   const xlsx::ReadOptions& options,
                                                   const RecordSink& sink) {
  const xlsx::Sheet ws = xlsx::Workbook::open(excel_path, options).sheet(sheet_name);
  std::vector<UniverseBlock> blocks = find_tamsa_blocks(ws);
  walk_blocks(ws, blocks, sink);
  return blocks;
}

}  // namespace plexaro::addresslist
