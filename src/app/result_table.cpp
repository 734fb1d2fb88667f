/*
 * Turns address records into display rows, one per type group, and adds ID warnings to row labels
 * and match texts, finding each warning by exact type name.
 */
#include "app/result_table.h"

#include <utility>

namespace plexaro::app {

namespace {

// The result points into `warnings`, so it must not outlive that container; null means the type
// has no entry, and the first of several entries wins.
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
    // Only the label carries the mark; key keeps the bare type name.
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
  // Match text "A" with warning "B" becomes "A  ⚠ B".
  if (const std::string* warning = warning_for(warnings, type_name)) {
    return match_text + "  ⚠ " + *warning;
  }
  return match_text;
}

}  // namespace plexaro::app
