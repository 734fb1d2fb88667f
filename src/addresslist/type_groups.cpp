#include <string_view>
#include <unordered_map>

#include "addresslist/address_record.h"

namespace plexaro::addresslist {

std::vector<TypeGroup> group_by_type(const std::vector<AddressRecord>& records) {
  std::vector<TypeGroup> groups;
  // The keys view into the records, which outlive the map.
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto [it, added] = index.try_emplace(records[i].type_name, groups.size());
    if (added) groups.push_back({records[i].type_name, {}});
    groups[it->second].members.push_back(i);
  }
  return groups;
}

}  // namespace plexaro::addresslist
