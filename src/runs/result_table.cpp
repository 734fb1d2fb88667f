// The texts of the result table and of the duplicate-ID warning window.
#include <string>

#include "patch/patch.h"
#include "runs/runs.h"

namespace plexaro::runs {

namespace {

const std::string* warning_for(const addresslist::IdWarnings& warnings,
                               const std::string& type_name) {
  for (const auto& [type, warning] : warnings) {
    if (type == type_name) return &warning;
  }
  return nullptr;
}

}  // namespace

std::vector<TreeRow> tree_rows(const std::vector<addresslist::AddressRecord>& records,
                               const addresslist::IdWarnings& warnings) {
  std::vector<TreeRow> rows;
  for (const addresslist::TypeGroup& type : addresslist::group_by_type(records)) {
    // The channel count shown is that of the type's first record.
    const addresslist::AddressRecord& first = records[type.members.front()];
    TreeRow row;
    row.key = type.type_name;
    row.warning = warning_for(warnings, type.type_name) != nullptr;
    row.label = row.warning ? "⚠ " + type.type_name : type.type_name;
    row.ch = first.channel_count ? std::to_string(*first.channel_count) : "-";
    row.count = std::to_string(type.members.size());
    row.match = "未確認";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string match_text_with_warning(const std::string& match_text, const std::string& type_name,
                                    const addresslist::IdWarnings& warnings) {
  if (const std::string* warning = warning_for(warnings, type_name)) {
    return match_text + "  ⚠ " + *warning;
  }
  return match_text;
}

std::string match_text(const console::TypeMatches& matches, const std::string& type_name,
                       bool remembered) {
  auto it = matches.find(type_name);
  if (it == matches.end()) return "スキップ(未対応)";
  return (remembered ? "OK(記憶): " : "OK: ") + patch::entry_label(it->second);
}

std::string id_warning_message(const addresslist::IdWarnings& warnings) {
  std::string message = "以下の機材でFixture IDの重複が見つかりました:\n";
  for (const auto& [type, warning] : warnings) message += "\n・" + type + ": " + warning;
  return message;
}

}  // namespace plexaro::runs
