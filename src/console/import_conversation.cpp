#include <string>
#include <vector>

#include "console/console.h"

namespace plexaro::console {

std::optional<std::vector<FixtureListEntry>> import_patch_file(
    const std::string& host, std::int64_t port, const std::string& username,
    const std::string& password, const std::vector<std::string>& read_back_commands,
    const LogLine& log, double time_scale) {
  ConsoleConnection conn = ma2_connect_and_login(host, port, username, password, time_scale);
  for (const char* command : {"CD EditSetup", "SelectDrive 1", kImportCommand}) {
    log(std::string("送信: ") + command);
    log(step(conn, command, pacing::kImportStep));
  }
  step(conn, "CD Root", pacing::kImportRoot);
  const ReplyComplete complete = [](std::string_view text) {
    return parse_fixture_listing(text).has_value();
  };
  std::vector<FixtureListEntry> listed;
  bool readable = true;
  for (std::size_t i = 0; i < read_back_commands.size() && readable; ++i) {
    const std::string& command = read_back_commands[i];
    // Once the console has shown that it ends a reply with its prompt, the later pieces need no
    // quiet wait: the prompt ends each.
    const ListingReply reply = i == 0 ? list_step(conn, command, pacing::kImportList, complete)
                                      : prompt_step(conn, command, pacing::kImportList, complete);
    auto piece = parse_fixture_listing(reply.text);
    readable = reply.whole && piece.has_value();
    if (readable) listed.insert(listed.end(), piece->begin(), piece->end());
  }
  conn.close();
  if (!readable) return std::nullopt;
  return listed;
}

}  // namespace plexaro::console
