// Reconciles the fixture IDs of one load: renumbers when an ID crosses types, else warns about
// IDs repeated within a type.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "addresslist/address_list.h"
#include "text/text.h"

namespace plexaro::addresslist {

namespace {

// Remembers the type that first used each ID and stops at the first record whose type differs from
// it. Repeats within one type don't count. The map points at names inside `records`, which must
// stay unchanged meanwhile.
bool id_crosses_types(const std::vector<AddressRecord>& records) {
  std::unordered_map<std::int64_t, const std::string*> first_type;
  for (const AddressRecord& record : records) {
    const auto [it, added] = first_type.emplace(record.fixture_id, &record.type_name);
    if (!added && *it->second != record.type_name) return true;
  }
  return false;
}

// Overwrites every ID in place, counting up within each type in list order, so repeats within a
// type vanish too.
void renumber(std::vector<AddressRecord>& records, const std::vector<TypeGroup>& groups,
              const std::function<void(const std::string&)>& log) {
  log("\n⚠ 機材種類をまたいでFixture IDが重複しています(各機材が同じ番号から始まっている可能性)。"
      "機材種類ごとにIDを自動的に再割当てします。");
  std::int64_t next_start = 1;
  for (const TypeGroup& group : groups) {
    const std::int64_t start = next_start;
    // `front()` needs a group with at least one member. The old range starts from that member's
    // ID, for the log line.
    std::int64_t low = records[group.members.front()].fixture_id;
    std::int64_t high = low;
    std::int64_t id = start;
    for (const std::size_t i : group.members) {
      // The old ID has to be read here, before the assignment below replaces it.
      low = std::min(low, records[i].fixture_id);
      high = std::max(high, records[i].fixture_id);
      records[i].fixture_id = id++;
    }
    // Inclusive: three members starting at 101 end at 103.
    const std::int64_t end = start + static_cast<std::int64_t>(group.members.size()) - 1;
    log("  " + group.type_name + ": " + std::to_string(low) + "-" + std::to_string(high) + " -> " +
        std::to_string(start) + "-" + std::to_string(end));
    // Each type starts in a fresh hundred: the one after the hundred that holds end.
    next_start = (end / 100 + 1) * 100 + 1;
  }
}

// Leaves the records as they are; a type without repeats gets no entry and no log line.
IdWarnings warn_repeats(const std::vector<AddressRecord>& records,
                        const std::vector<TypeGroup>& groups,
                        const std::function<void(const std::string&)>& log) {
  IdWarnings warnings;
  for (const TypeGroup& group : groups) {
    std::unordered_set<std::int64_t> seen;
    std::unordered_set<std::int64_t> repeated_set;
    std::vector<std::int64_t> repeated;
    for (const std::size_t i : group.members) {
      const std::int64_t id = records[i].fixture_id;
      // The second set lists an ID once however often it recurs: 5, 5, 5 gives a single 5.
      if (!seen.insert(id).second && repeated_set.insert(id).second) repeated.push_back(id);
    }
    if (repeated.empty()) continue;
    // Collected in order of second appearance, so sorted for the message.
    std::sort(repeated.begin(), repeated.end());
    const std::string ids = text::list_text(repeated);
    warnings.emplace_back(group.type_name, "ID重複あり: " + ids + " (それぞれ2回以上登場)");
    log("\n⚠ '" + group.type_name + "' 内でFixture IDが重複しています: " + ids);
    log("   Import自体は続行しますが、MA2側で重複分がFixID空欄のままパッチされることがあります。"
        "必要であればExcel側を確認してください。");
  }
  return warnings;
}

}  // namespace

std::pair<std::vector<AddressRecord>, IdWarnings> resolve_fixture_ids(
    std::vector<AddressRecord> records, const std::function<void(const std::string&)>& log) {
  // Groups hold indices, not copies, so they stay valid while IDs are rewritten, provided the
  // records keep their order.
  const std::vector<TypeGroup> groups = group_by_type(records);
  if (id_crosses_types(records)) {
    renumber(records, groups, log);
    // No warnings here: the new IDs are unique across the whole list.
    return {std::move(records), {}};
  }
  IdWarnings warnings = warn_repeats(records, groups, log);
  return {std::move(records), std::move(warnings)};
}

}  // namespace plexaro::addresslist
