#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"

namespace plexaro::console {

std::optional<std::map<std::int64_t, std::string>> store_groups(
    const std::string& host, std::int64_t port, const std::string& username,
    const std::string& password, const std::vector<GroupStore>& groups, const LogLine& log,
    double time_scale) {
  ConsoleConnection conn = ma2_connect_and_login(host, port, username, password, time_scale);
  for (const GroupStore& group : groups) {
    log("\n-- " + group.name + " (" + std::to_string(group.fixture_count) + "台) -> Group " +
        std::to_string(group.number));
    // A selection adds to what the console holds selected: without this every group would also
    // hold the fixtures of the groups stored before it.
    // Each reply is read on to the console's prompt: a console that answers late must have
    // cleared and selected before the store, and the store's reply belongs in the log.
    step(conn, "ClearSelection", pacing::kGroupClear, Reply::ToPrompt);
    for (std::size_t i = 0; i < group.selection_commands.size(); ++i) {
      if (i == 0)
        step(conn, group.selection_commands[i], pacing::kGroupSelect, Reply::ToPrompt);
      else
        prompt_step(conn, group.selection_commands[i], pacing::kGroupSelect);
    }
    log(step(conn, group.store_command, pacing::kGroupStore, Reply::ToPrompt));
  }
  const ListingReply listing =
      list_step(conn, "List Group", pacing::kGroupList,
                [](std::string_view text) { return parse_group_listing(text).has_value(); });
  conn.close();
  if (!listing.whole) return std::nullopt;
  return parse_group_listing(listing.text);
}

}  // namespace plexaro::console
