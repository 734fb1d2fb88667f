#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/console_check.h"
#include "runs/run_guard.h"
#include "runs/runs.h"
#include "text/text.h"

namespace plexaro::runs {

namespace {

std::string used_numbers_text(const std::set<std::int64_t>& used) {
  if (used.empty()) return "なし";
  return text::list_text(std::vector<std::int64_t>(used.begin(), used.end()));
}

std::int64_t create_one(RunHost& host, console::ConsoleConnection& conn,
                        std::set<std::int64_t>& used_numbers, const patch::PlannedGroup& group) {
  const std::int64_t number = patch::allocate(used_numbers);
  const std::string select = patch::build_fixture_selection_command(group.fixture_ids);
  const std::string store = patch::build_store_command(number, group.name);
  host.print("\n-- " + group.name + " (" + std::to_string(group.fixture_ids.size()) +
             "台) -> Group " + std::to_string(number));
  // A selection adds to what the console holds selected: without this every group would also
  // hold the fixtures of the groups stored before it.
  console::send_line(conn, "ClearSelection");
  console::pause(conn, console::pacing::kGroupClearPause);
  console::recv_all(conn, console::pacing::kGroupClearWait);
  console::send_line(conn, select);
  console::pause(conn, console::pacing::kGroupSelectPause);
  console::recv_all(conn, console::pacing::kGroupSelectWait);
  console::send_line(conn, store);
  console::pause(conn, console::pacing::kGroupStorePause);
  host.print(console::recv_all(conn, console::pacing::kGroupStoreWait));
  return number;
}

// Logs the check; false when a stored group is missing or named otherwise. A listing that
// cannot be read leaves the run as done, unconfirmed.
bool report_group_check(RunHost& host, const std::optional<ConsoleCheck>& check) {
  if (!check) {
    host.print(kListingUnreadableLine);
    return true;
  }
  for (const auto& line : group_check_lines(*check)) host.print(line);
  return check->confirmed();
}

}  // namespace

void create_groups_worker(RunHost& host, const FieldSnapshot& snapshot) {
  detail::run_guarded(host, {"⚠ 接続エラー", "⚠ エラー発生"}, [&] {
    host.set_busy(true, "⏳ Group作成中...");
    const std::int64_t port = read_port(snapshot.port);
    host.print("\n使用中のGroup番号を取得しています...");
    std::set<std::int64_t> used_numbers = console::fetch_used_group_numbers(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    host.print("使用中: " + used_numbers_text(used_numbers));

    const std::vector<patch::PlannedGroup> plan = patch::plan_groups(host.working_data().records());
    console::ConsoleConnection conn = console::ma2_connect_and_login(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    std::vector<std::pair<std::int64_t, std::string>> stored;
    for (const patch::PlannedGroup& group : plan)
      stored.emplace_back(create_one(host, conn, used_numbers, group), group.name);
    console::send_line(conn, "List Group");
    console::pause(conn, console::pacing::kGroupListPause);
    const std::string listing = console::recv_whole_reply(conn, console::pacing::kGroupListWait);
    conn.close();

    const bool confirmed = report_group_check(host, check_console_groups(stored, listing));
    host.print("\nGroup作成が完了しました。");
    host.set_busy(false, confirmed ? "✅ Group作成 完了" : "⚠ Group 未確認");
  });
}

}  // namespace plexaro::runs
