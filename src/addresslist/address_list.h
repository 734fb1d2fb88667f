// Address lists: fixture-name parsing, whole-number reading of workbook cells, the two workbook
// readers (universe-block and column-mapped) and the reconciliation of fixture IDs.
//
// Threads: every function here is free of shared state. The readers open, read and let go of the
// workbook within the call, so they may run on any thread (the load run calls them on its own).
// A read starts no thread of its own unless its ReadOptions ask for inflate_ahead: then it starts
// one helper thread at a time, which inflates the part being read, and joins it before it
// returns or throws. Either way the records and errors are the same.
//
// The column-mapped calls come twice: taking a path, each opens the workbook and reads the sheet
// anew; taking a Sheet that read_first_sheet gave, they share one opening and one reading. Both
// readers hand their records to a RecordSink as they make them, or return them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "addresslist/address_record.h"
#include "addresslist/xlsx/workbook.h"

namespace plexaro::addresslist {

// Every failure of a read: the message is in Japanese and names the file, sheet or column.
using xlsx::WorkbookError;

// Splits a fixture name such as "Spot (16ch) 1" into type name "Spot" and channel count 16.
// A name that does not fit that form comes back whole as the type name, with no count.
std::pair<std::string, std::optional<std::int64_t>> parse_fixture_name(std::string_view name_raw);
// The same into `type_name` (which must not hold `name_raw`), reusing its room.
void parse_fixture_name(std::string_view name_raw, std::string& type_name,
                        std::optional<std::int64_t>& channel_count);

// A cell as a whole number: numbers truncated toward zero, booleans 1/0, texts as whole-number
// texts. No value, a date or time, an error value, NaN, infinities and numbers outside the signed
// 64-bit range give nullopt.
std::optional<std::int64_t> read_whole_number(const xlsx::Cell& cell);

// Takes each record of a read in sheet order. The record is the reader's own and is filled anew
// for the next call, so the sink may move its contents out. A read that fails throws before its
// sink has seen a record: a caller that prints records as they come prints nothing for a read
// that fails.
using RecordSink = std::function<void(AddressRecord&)>;

// ---- Universe-block layout ----

inline constexpr const char* kTamsaSheetName = "512オーバーでセルの色変わる条件書式";

// Columns are numbered from 1, as in the workbook.
struct UniverseBlock {
  std::int64_t id_col;
  std::int64_t addr_col;
  std::int64_t universe;
  std::string position_label;

  bool operator==(const UniverseBlock&) const = default;
};

struct TamsaResult {
  std::vector<AddressRecord> records;
  std::vector<UniverseBlock> blocks;
};

TamsaResult read_address_list_tamsa(const std::string& excel_path,
                                    const std::string& sheet_name = kTamsaSheetName,
                                    const xlsx::ReadOptions& options = {});
// The same read handing the records to `sink` instead of keeping them; gives the blocks.
std::vector<UniverseBlock> read_address_list_tamsa(const std::string& excel_path,
                                                   const std::string& sheet_name,
                                                   const xlsx::ReadOptions& options,
                                                   const RecordSink& sink);

// Rows and columns counted from 1; the position labels come from the row above header_row.
std::vector<UniverseBlock> find_tamsa_blocks(const xlsx::Sheet& ws, int header_row = 8,
                                             int universe_row = 9, int max_col = 200);

// (type name, channel count) for a row such as "Spot" | "16ch", else nullopt.
std::optional<std::pair<std::string, std::int64_t>> parse_tamsa_channel_header(
    const xlsx::Cell& id_val, const xlsx::Cell& addr_val);

// (fixture ID, address) when both cells read as whole numbers, else nullopt.
std::optional<std::pair<std::int64_t, std::int64_t>> parse_tamsa_data_row(
    const xlsx::Cell& id_val, const xlsx::Cell& addr_val);

// ---- Column-mapped layout ----

// Column labels as read_column_labels gives them; nullopt for a key left unset.
struct ColumnMapping {
  std::optional<std::string> fixture_name, fixture_id, universe, address, position;
};

std::string first_sheet_name(const std::string& excel_path);

struct FirstSheet {
  std::string name;
  xlsx::Sheet sheet;
};
// The first sheet's name and the sheet read whole, with one opening of the workbook; the errors
// of first_sheet_name first, then those of reading the sheet.
FirstSheet read_first_sheet(const std::string& excel_path, const xlsx::ReadOptions& options = {});

// The first max_rows rows of the sheet as a plain table without labels: each cell's text form,
// nullopt for a cell with no value; every row as wide as the widest of these rows.
std::vector<std::vector<std::optional<std::string>>> read_preview(const std::string& excel_path,
                                                                  const std::string& sheet_name,
                                                                  std::size_t max_rows = 8);
std::vector<std::vector<std::optional<std::string>>> read_preview(const xlsx::Sheet& ws,
                                                                  std::size_t max_rows = 8);

// The column labels of the table whose labels come from row header_row (0-based), in column
// order; distinct. A header text that no other header cell repeats is offered as it stands; an
// empty header cell reads "Unnamed: {column index}", a repeated text "{text}.1", "{text}.2", ...
std::vector<std::string> read_column_labels(const std::string& excel_path,
                                            const std::string& sheet_name, std::int64_t header_row);
// `sheet_name` only words the errors.
std::vector<std::string> read_column_labels(const xlsx::Sheet& ws, const std::string& sheet_name,
                                            std::int64_t header_row);

std::vector<AddressRecord> read_address_list_simple(const std::string& excel_path,
                                                    const std::string& sheet_name,
                                                    std::int64_t header_row,
                                                    const ColumnMapping& mapping);
std::vector<AddressRecord> read_address_list_simple(const xlsx::Sheet& ws,
                                                    const std::string& sheet_name,
                                                    std::int64_t header_row,
                                                    const ColumnMapping& mapping);
// The same read handing the records to `sink` instead of keeping them.
void read_address_list_simple(const xlsx::Sheet& ws, const std::string& sheet_name,
                              std::int64_t header_row, const ColumnMapping& mapping,
                              const RecordSink& sink);

// ---- Fixture ID resolution ----

// Renumbers the whole list type by type when an ID is shared across types, else warns about IDs
// repeated within a type. Writes its log lines through log (one call per message; a message
// that begins with "\n" shows after an empty line).
std::pair<std::vector<AddressRecord>, IdWarnings> resolve_fixture_ids(
    std::vector<AddressRecord> records, const std::function<void(const std::string&)>& log);

}  // namespace plexaro::addresslist
