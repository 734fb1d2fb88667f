/*
 * Plans fixture groups from address records and writes the console command lines that select
 * fixtures and store groups. plan_groups yields names with their fixture IDs, GroupNumberAllocator
 * yields free numbers, and the selection builders sort IDs and fold consecutive ones into "Thru"
 * runs. Only the allocator keeps state between calls; the other functions depend on their
 * arguments alone.
 */
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "patch/patch.h"
#include "text/text.h"

namespace plexaro::patch {

std::vector<PlannedGroup> plan_groups(const std::vector<addresslist::AddressRecord>& records) {
  std::vector<PlannedGroup> plan;
  for (const addresslist::TypeGroup& type : addresslist::group_by_type(records)) {
    PlannedGroup type_group{type.type_name, {}};
    std::vector<PlannedGroup> by_position;
    // Maps a position to its index in by_position, not to a pointer, because push_back may move
    // the groups. The keys view the strings inside records, which stay unchanged throughout.
    std::unordered_map<std::string_view, std::size_t> position_of;
    for (const std::size_t i : type.members) {
      const addresslist::AddressRecord& record = records[i];
      type_group.fixture_ids.push_back(record.fixture_id);
      if (record.position.empty()) continue;
      auto [found, added] = position_of.try_emplace(record.position, by_position.size());
      if (added) by_position.push_back(PlannedGroup{record.position, {}});
      by_position[found->second].fixture_ids.push_back(record.fixture_id);
    }
    // Taken before the move below empties the list. Fixtures without a position count too: if 4 of
    // 5 share a position and the fifth has none, the position group is kept.
    const std::size_t all_count = type_group.fixture_ids.size();
    plan.push_back(std::move(type_group));
    for (auto& group : by_position) {
      // A position that holds every fixture of the type would repeat the type group.
      if (group.fixture_ids.size() == all_count) continue;
      group.name = type.type_name + " - " + group.name;
      plan.push_back(std::move(group));
    }
  }
  return plan;
}

GroupNumberAllocator::GroupNumberAllocator(std::set<std::int64_t> used_numbers)
    : used_(std::move(used_numbers)) {}

std::int64_t GroupNumberAllocator::allocate(std::int64_t start) {
  // Every number from 1 below the cursor is used, so a walk from 1 begins at the cursor and
  // moves it: the numbers walked over are never walked again.
  const bool from_cursor = start >= 1 && start <= cursor_;
  // With 1, 2 and 4 used, the first call walks from 1, returns 3 and sets the cursor to 4; the
  // second walks past 4 and returns 5.
  std::int64_t number = from_cursor ? cursor_ : start;
  for (auto it = used_.lower_bound(number); it != used_.end() && *it == number; ++it) {
    if (number == std::numeric_limits<std::int64_t>::max()) {
      throw std::overflow_error("allocate: no free group number");
    }
    ++number;
  }
  used_.insert(number);
  // A walk that began above the cursor must not move it, since numbers in between may still be
  // free.
  if (from_cursor && number != std::numeric_limits<std::int64_t>::max()) {
    cursor_ = number + 1;
  }
  return number;
}

std::string build_fixture_selection_command(std::vector<std::int64_t> fixture_ids) {
  if (fixture_ids.empty()) {
    throw std::invalid_argument("build_fixture_selection_command: no fixture IDs");
  }
  std::sort(fixture_ids.begin(), fixture_ids.end());
  std::string command = "Fixture ";
  std::size_t first = 0;
  while (first < fixture_ids.size()) {
    // A repeated ID is not the last ID plus 1, so it opens a run of its own.
    std::size_t last = first;
    // The maximum is tested before adding 1, which would overflow. IDs 1, 2, 2, 3 become "1 Thru 2
    // + 2 Thru 3".
    while (last + 1 < fixture_ids.size() &&
           fixture_ids[last] != std::numeric_limits<std::int64_t>::max() &&
           fixture_ids[last + 1] == fixture_ids[last] + 1) {
      ++last;
    }
    if (first > 0) command += " + ";
    command += std::to_string(fixture_ids[first]);
    if (last > first) {
      command += " Thru ";
      command += std::to_string(fixture_ids[last]);
    }
    first = last + 1;
  }
  return command;
}

std::vector<std::string> build_selection_commands(std::vector<std::int64_t> fixture_ids,
                                                  std::string_view command_word,
                                                  std::size_t max_ids, std::size_t max_bytes) {
  if (fixture_ids.empty()) throw std::invalid_argument("build_selection_commands: no fixture IDs");
  std::sort(fixture_ids.begin(), fixture_ids.end());
  const std::string head = std::string(command_word) + " ";
  std::vector<std::string> commands;
  std::string command;
  std::size_t ids_in_command = 0;
  const auto add_run = [&](std::int64_t from, std::int64_t to) {
    std::string term = std::to_string(from);
    if (to != from) term += " Thru " + std::to_string(to);
    const std::size_t count = static_cast<std::size_t>(to - from) + 1;
    // The 3 is the length of " + ". The first term of a command skips both limits, so no empty
    // command is ever pushed.
    if (!command.empty() && (command.size() + 3 + term.size() > max_bytes ||
                             (max_ids != 0 && ids_in_command + count > max_ids))) {
      commands.push_back(std::move(command));
      command.clear();
      ids_in_command = 0;
    }
    command += command.empty() ? head : " + ";
    command += term;
    ids_in_command += count;
  };
  std::size_t first = 0;
  while (first < fixture_ids.size()) {
    std::size_t last = first;
    while (last + 1 < fixture_ids.size() &&
           fixture_ids[last] != std::numeric_limits<std::int64_t>::max() &&
           fixture_ids[last + 1] == fixture_ids[last] + 1) {
      ++last;
    }
    // A run longer than a line may select is cut into runs that each fill what is left of one.
    std::int64_t from = fixture_ids[first];
    const std::int64_t to = fixture_ids[last];
    // With max_ids 1000 and 400 IDs already in the command, a run of 800 is split into 600, which
    // fills this command, and 200 for the next. A full command counts as a fresh one, because
    // add_run will flush it first.
    while (max_ids != 0) {
      const std::size_t room = ids_in_command < max_ids ? max_ids - ids_in_command : max_ids;
      if (static_cast<std::uint64_t>(to - from) + 1 <= room) break;
      const std::int64_t part_end = from + static_cast<std::int64_t>(room) - 1;
      add_run(from, part_end);
      from = part_end + 1;
    }
    add_run(from, to);
    first = last + 1;
  }
  // add_run pushes a command only when the next term does not fit, so the last one is still
  // pending here. It cannot be empty, as an empty ID list threw above.
  commands.push_back(std::move(command));
  return commands;
}

// check_console_groups builds its expected name with this function too, so a change here alters
// both the stored name and the one looked for.
std::string group_store_name(std::string_view name) {
  std::string cleaned = text::command_line_text(name);
  std::erase(cleaned, '"');
  return cleaned;
}

std::string build_store_command(std::int64_t number, std::string_view name) {
  return "Store Group " + std::to_string(number) + " \"" + group_store_name(name) + "\" Please";
}

}  // namespace plexaro::patch
