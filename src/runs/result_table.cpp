// The texts of the result table and of the duplicate-ID warning window.
#include <map>
#include <string>

#include "patch/patch.h"
#include "runs/runs.h"

namespace plexaro::runs {

namespace {

// Searches in order and returns the first warning for the type, or null. The pointer leads into
// warnings, so it is valid only while that container lives unchanged.
const std::string* warning_for(const addresslist::IdWarnings& warnings,
                               const std::string& type_name) {
  for (const auto& [type, warning] : warnings) {
    if (type == type_name) return &warning;
  }
  return nullptr;
}

}  // namespace

// Builds one row per type name, in order of first appearance. The counts stay numbers until all
// records are read and become text at the end.
std::vector<TreeRow> tree_rows(const std::vector<addresslist::AddressRecord>& records,
                               const addresslist::IdWarnings& warnings) {
  std::vector<TreeRow> rows;
  std::map<std::string, std::size_t> row_of_type;
  std::vector<std::size_t> counts;
  for (const auto& record : records) {
    // rows.size() is the index the new row will get, so rows and counts must grow together. For
    // types A, B, A the third record finds index 0, and the counts end as 2 and 1.
    auto [it, inserted] = row_of_type.try_emplace(record.type_name, rows.size());
    if (inserted) {
      TreeRow row;
      row.key = record.type_name;
      row.warning = warning_for(warnings, record.type_name) != nullptr;
      row.label = row.warning ? "⚠ " + record.type_name : record.type_name;
      // The channel count comes from the first record of the type; later records only raise the
      // number of units.
      row.ch = record.channel_count ? std::to_string(*record.channel_count) : "-";
      // A placeholder that stands until the match step's result is posted for this row.
      row.match = "未確認";
      rows.push_back(std::move(row));
      counts.push_back(0);
    }
    ++counts[it->second];
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].count = std::to_string(counts[i]);
  return rows;
}

// Adds the warning after the match text, so OK: X with the warning W becomes OK: X  ⚠ W. Without a
// warning the text comes back unchanged.
std::string match_text_with_warning(const std::string& match_text, const std::string& type_name,
                                    const addresslist::IdWarnings& warnings) {
  if (const std::string* warning = warning_for(warnings, type_name)) {
    return match_text + "  ⚠ " + *warning;
  }
  return match_text;
}

// A type missing from matches reads as skipped, whatever remembered says. The flag only changes
// the prefix of a type that has a match.
std::string match_text(const console::TypeMatches& matches, const std::string& type_name,
                       bool remembered) {
  auto it = matches.find(type_name);
  if (it == matches.end()) return "スキップ(未対応)";
  return (remembered ? "OK(記憶): " : "OK: ") + patch::entry_label(it->second);
}

// Adds one line per warning in the order given. The heading is written even for an empty list, so
// callers check for that first.
std::string id_warning_message(const addresslist::IdWarnings& warnings) {
  std::string message = "以下の機材でFixture IDの重複が見つかりました:\n";
  for (const auto& [type, warning] : warnings) message += "\n・" + type + ": " + warning;
  return message;
}

}  // namespace plexaro::runs
