// The patch as paperwork for the crew: the tables of "パッチ表を保存" (one sheet each) and the
// rows that the PDF prints, built from the working data and a finished patch check. The
// tables are plain values; write_patch_workbook turns them into an .xlsx file.
//
// Everything here is pure but the write, which touches only its target and a temporary file
// beside it, and runs threads of its own while it works. Any thread may call it on its own copy
// of the data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "addresslist/address_record.h"
#include "patch/preflight.h"
#include "words/fixture_type_entry.h"

namespace plexaro::patch {

// Nothing, a whole number (written as a number) or a text (written as a text, digits or not).
using TableCell = std::variant<std::monostate, std::int64_t, std::string>;

struct Table {
  std::string name;  // the sheet's name
  std::vector<std::string> headers;
  std::vector<std::vector<TableCell>> rows;  // each as wide as headers
};

inline constexpr const char* kPatchSheet = "パッチ";
inline constexpr const char* kUniverseSheet = "ユニバース";
inline constexpr const char* kFindingsSheet = "所見";
inline constexpr const char* kGroupSheet = "グループ";
// Where a fixture's type has no console fixture type, in place of the console's LongName.
inline constexpr const char* kUnmatchedMark = "未照合";

// The four sheets in their order: パッチ (one row per workbook fixture, in the records'
// order), ユニバース (one row per universe of the check), 所見 (the findings as the check
// window lists them) and グループ (the groups "Group自動作成" would store, numbered from 1 as
// on a console that holds no group). `report` is the check of exactly these records and
// matches, with or without the console.
std::vector<Table> patch_tables(const std::vector<addresslist::AddressRecord>& records,
                                const console::TypeMatches& type_matches,
                                const PreflightReport& report);

// For each span of the report, the findings that name it (indexes into report.findings, in
// their order).
std::vector<std::vector<std::size_t>> findings_by_fixture(const PreflightReport& report);

// How the PDF names a fixture's console type: "LongName (Mode)", the LongName alone where the
// type has no mode, kUnmatchedMark where there is no match.
std::string console_type_text(const console::FixtureTypeEntry* entry);
// The last channel of a span as "1.032", or "" where the span takes no channel.
std::string last_channel_text(const FixtureSpan& span);

// Writes the tables as one workbook, a sheet each: the header row frozen and bold, an
// autofilter over the table, columns as wide as their texts (within reason), whole numbers as
// numbers and texts as texts. The file appears in one step through a temporary file beside
// it, so a failed write leaves an existing file as it was. Throws std::runtime_error with a
// Japanese message naming the file and the reason.
void write_patch_workbook(const std::filesystem::path& path, const std::vector<Table>& tables);

// The default file name beside the workbook: "{workbook's name without extension}_パッチ表"
// and the extension given (".xlsx", ".pdf"); "パッチ表" and the extension without a name.
std::string default_paperwork_name(const std::string& workbook_path, const std::string& extension);

}  // namespace plexaro::patch
