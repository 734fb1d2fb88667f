// The paperwork's tables: what each sheet holds, built from the records and the check.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "patch/patch.h"
#include "patch/report/patch_tables.h"
#include "platform/platform.h"
#include "text/text.h"

namespace plexaro::patch {
namespace {

// A fixture that clashes with hundreds of others names the first few in its row.
constexpr std::size_t kListedFindings = 5;

// A number becomes a numeric cell and an empty string a blank one; text that doesn't parse as a
// whole number is kept as written, so nothing the source said is lost.
TableCell whole_or_text(const std::string& value) {
  if (value.empty()) return {};
  if (const auto number = text::parse_whole_number(value)) return *number;
  return value;
}

// A missing value leaves the cell blank, while a real 0 is still written as 0.
TableCell optional_number(const std::optional<std::int64_t>& value) {
  if (!value) return {};
  return *value;
}

// "エラー: チャンネル重複 (ID 502、5.090-5.092)": for a clash, with whom and where.
std::string finding_for_fixture(const PreflightReport& report, const Finding& finding,
                                std::size_t span_index) {
  std::string out = severity_label(finding.severity) + ": " + kind_label(finding.kind);
  // Just the two pairwise clash kinds go on to name a partner and channels; the other kinds end
  // with their label.
  if (finding.kind != FindingKind::Overlap && finding.kind != FindingKind::ConsoleOverlap) {
    return out;
  }
  std::string others;
  for (std::size_t index : finding.fixtures) {
    // The row's own fixture is skipped, so one finding reads differently in each row: in the row
    // of 501 it names 502, and in the row of 502 it names 501.
    if (index == span_index) continue;
    if (!others.empty()) others += "、";
    others += "ID " + std::to_string(report.spans[index].fixture_id);
  }
  if (finding.shared_first && finding.shared_last) {
    // Fixtures that clash share a universe, so the row's own span supplies it for both ends. Spans
    // 85-92 and 90-100, for example, share channels 90-92.
    const std::int64_t universe = report.spans[span_index].universe;
    if (!others.empty()) others += "、";
    others += format_address(universe, *finding.shared_first) + "-" +
              format_address(universe, *finding.shared_last);
  }
  if (!others.empty()) out += " (" + others + ")";
  return out;
}

std::string findings_text(const PreflightReport& report, const std::vector<std::size_t>& named,
                          std::size_t span_index) {
  std::string out;
  // named holds indexes into report.findings in ascending order, and the report puts errors first,
  // so the cap drops warnings before errors. Seven findings give five texts and then " 他2件".
  for (std::size_t i = 0; i < named.size() && i < kListedFindings; ++i) {
    if (!out.empty()) out += " / ";
    out += finding_for_fixture(report, report.findings[named[i]], span_index);
  }
  if (named.size() > kListedFindings) {
    out += " 他" + std::to_string(named.size() - kListedFindings) + "件";
  }
  return out;
}

Table patch_table(const std::vector<addresslist::AddressRecord>& records,
                  const console::TypeMatches& type_matches, const PreflightReport& report) {
  Table table;
  table.name = kPatchSheet;
  table.headers = {"Fixture ID",   "機材名",   "Excelのタイプ",    "Excelのch数", "MA2 No",
                   "MA2 LongName", "MA2 Mode", "MA2 DMXFootprint", "ユニバース",  "アドレス",
                   "開始",         "終了",     "設置場所",         "所見"};
  // The findings are turned round once here, so that a row needn't search the whole list. The
  // result is indexed by span, which for workbook fixtures equals the record's index.
  const auto named = findings_by_fixture(report);
  table.rows.reserve(records.size());
  // The check keeps one span per record, in record order, before any console fixture.
  for (std::size_t i = 0; i < records.size() && i < report.spans.size(); ++i) {
    const addresslist::AddressRecord& record = records[i];
    const FixtureSpan& span = report.spans[i];
    std::vector<TableCell> row;
    row.reserve(table.headers.size());
    row.emplace_back(record.fixture_id);
    row.emplace_back(record.fixture_name_raw);
    row.emplace_back(record.type_name);
    row.push_back(optional_number(record.channel_count));
    const auto match = type_matches.find(record.type_name);
    // Both branches must add exactly four cells, or the later columns slide out from under their
    // headers; with the four before and six after they make the 14 columns. An unmatched type
    // carries its mark in the LongName column.
    if (match == type_matches.end()) {
      row.emplace_back();
      row.emplace_back(std::string(kUnmatchedMark));
      row.emplace_back();
      row.emplace_back();
    } else {
      const console::FixtureTypeEntry& entry = match->second;
      row.emplace_back(entry.No);
      row.emplace_back(entry.LongName);
      row.push_back(entry.Mode.empty() ? TableCell{} : TableCell{entry.Mode});
      row.push_back(whole_or_text(entry.DMXFootprint));
    }
    row.emplace_back(record.universe);
    row.emplace_back(record.address);
    row.emplace_back(format_address(record.universe, record.address));
    // The end comes from the span, so it follows the footprint the check settled on, which may
    // differ from the sheet's channel count. A fixture taking no channel has a blank end.
    row.push_back(span.empty() ? TableCell{} : TableCell{last_channel_text(span)});
    row.push_back(record.position.empty() ? TableCell{} : TableCell{record.position});
    const std::string found = findings_text(report, named[i], i);
    row.push_back(found.empty() ? TableCell{} : TableCell{found});
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string id_runs(std::vector<std::int64_t> ids) {
  // With no IDs there is no selection to build and no prefix to cut, so this returns first.
  if (ids.empty()) return {};
  std::string command = build_fixture_selection_command(std::move(ids));
  constexpr std::string_view kPrefix = "Fixture ";
  // The prefix is cut by length, eight characters, without being compared, so this depends on the
  // command builder starting its text with exactly that word and space.
  return command.substr(kPrefix.size());
}

Table universe_table(const PreflightReport& report) {
  Table table;
  table.name = kUniverseSheet;
  table.headers = {"ユニバース", "機材数", "使用ch", "空きch", "最大連続空きch", "重複ch"};
  // This optional column sits before the Fixture ID one; the row loop below tests the same
  // condition at the same place, and the two must change together.
  if (report.console) table.headers.push_back("コンソール上の既存機材");
  table.headers.push_back("Fixture ID");
  std::map<std::int64_t, std::vector<std::int64_t>> ids;
  for (const FixtureSpan& span : report.spans) {
    if (!span.console_only) ids[span.universe].push_back(span.fixture_id);
  }
  for (const UniverseSummary& u : report.universes) {
    std::vector<TableCell> row{u.universe, u.fixtures,         u.used,
                               u.free,     u.largest_free_run, u.shared};
    if (report.console) row.emplace_back(u.console_fixtures);
    // A universe holding only console fixtures has no entry in ids; the lookup then creates an
    // empty list, which ends up as a blank cell.
    const std::string runs = id_runs(ids[u.universe]);
    row.push_back(runs.empty() ? TableCell{} : TableCell{runs});
    table.rows.push_back(std::move(row));
  }
  return table;
}

Table findings_table(const PreflightReport& report) {
  Table table;
  table.name = kFindingsSheet;
  table.headers = {"重要度", "種類", "機材", "アドレス", "詳細"};
  for (const Finding& finding : report.findings) {
    std::vector<TableCell> row{severity_label(finding.severity), kind_label(finding.kind)};
    // The loop variable is a copy on purpose: elements of an initializer list are const, and only
    // the copy can be moved into the cell.
    for (std::string cell : {finding_fixtures_text(report, finding),
                             finding_addresses_text(report, finding), finding.message}) {
      row.push_back(cell.empty() ? TableCell{} : TableCell{std::move(cell)});
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

Table group_table(const std::vector<addresslist::AddressRecord>& records) {
  Table table;
  table.name = kGroupSheet;
  table.headers = {"番号", "グループ名", "台数", "選択"};
  // The allocator starts from an empty argument and is asked once per planned group, so the
  // numbers follow the plan's order and take no account of groups on the console.
  GroupNumberAllocator numbers({});
  for (const PlannedGroup& group : plan_groups(records)) {
    const std::int64_t number = numbers.allocate();
    table.rows.push_back({number, group.name, static_cast<std::int64_t>(group.fixture_ids.size()),
                          build_fixture_selection_command(group.fixture_ids)});
  }
  return table;
}

}  // namespace

// Turns the report's finding-to-fixtures lists into one list of finding indexes per span,
// console-only spans included. A span that no finding names keeps an empty list.
std::vector<std::vector<std::size_t>> findings_by_fixture(const PreflightReport& report) {
  std::vector<std::vector<std::size_t>> named(report.spans.size());
  for (std::size_t f = 0; f < report.findings.size(); ++f) {
    for (std::size_t index : report.findings[f].fixtures) {
      // Findings are visited in ascending order, so comparing with the last entry is enough to
      // keep a finding that names one fixture twice from being listed twice.
      if (index < named.size() && (named[index].empty() || named[index].back() != f)) {
        named[index].push_back(f);
      }
    }
  }
  return named;
}

std::string console_type_text(const console::FixtureTypeEntry* entry) {
  if (entry == nullptr) return kUnmatchedMark;
  // Without this case an entry lacking a mode would end in a pair of empty brackets.
  if (entry->Mode.empty()) return entry->LongName;
  return entry->LongName + " (" + entry->Mode + ")";
}

std::string last_channel_text(const FixtureSpan& span) {
  // An empty span's last lies one below its start (address 10 gives 9), so no end channel is
  // given.
  if (span.empty()) return {};
  return format_address(span.universe, span.last);
}

// Records and report are paired by position, so the report must come from a check of these same
// records in this order. The tables are returned in the order they are added.
std::vector<Table> patch_tables(const std::vector<addresslist::AddressRecord>& records,
                                const console::TypeMatches& type_matches,
                                const PreflightReport& report) {
  std::vector<Table> tables;
  tables.push_back(patch_table(records, type_matches, report));
  tables.push_back(universe_table(report));
  tables.push_back(findings_table(report));
  tables.push_back(group_table(records));
  return tables;
}

std::string default_paperwork_name(const std::string& workbook_path, const std::string& extension) {
  // Only the file name without its folder and last extension is kept: show.xlsx with ".pdf" gives
  // show_パッチ表.pdf, so extension must bring its own dot. The path is built through the UTF-8
  // helpers because Windows reads a plain narrow string in the system code page. An empty stem
  // drops the underscore as well.
  const std::string stem = platform::utf8_from_path(platform::path_from_utf8(workbook_path).stem());
  return (stem.empty() ? std::string() : stem + "_") + "パッチ表" + extension;
}

}  // namespace plexaro::patch
