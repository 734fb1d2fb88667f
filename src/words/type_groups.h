// Types in the order of their first appearance: the order in which the counts, the result table,
// the renumbering and the groups list them, whatever the rows that carry the type are.
// Pure functions: any thread may use them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plexaro::words {

// The rows of one type name.
struct TypeGroup {
  std::string type_name;
  std::vector<std::size_t> members;  // indexes into the rows, in their order
};

// The types of the rows in the order of their first appearance, each with its rows; type_of(row)
// gives the row's type name and must outlive the call.
template <typename Rows, typename TypeOf>
std::vector<TypeGroup> group_by_type(const Rows& rows, TypeOf type_of) {
  std::vector<TypeGroup> groups;
  // The keys view into the rows, which outlive the map.
  std::unordered_map<std::string_view, std::size_t> index;
  std::size_t i = 0;
  for (const auto& row : rows) {
    const std::string_view type = type_of(row);
    const auto [it, added] = index.try_emplace(type, groups.size());
    if (added) groups.push_back({std::string(type), {}});
    groups[it->second].members.push_back(i++);
  }
  return groups;
}

}  // namespace plexaro::words
