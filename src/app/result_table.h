// The texts of the main window's result table, one row per type of the working data. Qt-free:
// the window shows them, and the tests' scripted hosts keep a table of them as the window does.
#pragma once

#include <string>
#include <vector>

#include "addresslist/address_record.h"

namespace plexaro::app {

// One row of the result table.
struct TreeRow {
  std::string key;    // the type name; the match update finds the row by it
  std::string label;  // the tree column
  std::string ch;
  std::string count;
  std::string match;
  bool warning = false;  // shown in the warning colour

  bool operator==(const TreeRow&) const = default;
};

// The rows of the result table for the given working data: one per type, in order of first
// appearance; label "⚠ {type}" and warning set where the type has an ID warning; ch the first
// record's channel count or "-"; match "未確認".
std::vector<TreeRow> tree_rows(const std::vector<addresslist::AddressRecord>& records,
                               const addresslist::IdWarnings& warnings);

// The match column text with the type's ID warning appended ("  ⚠ {warning}") where it has one.
std::string match_text_with_warning(const std::string& match_text, const std::string& type_name,
                                    const addresslist::IdWarnings& warnings);

}  // namespace plexaro::app
