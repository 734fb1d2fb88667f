#include <set>
#include <vector>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/run_guard.h"
#include "runs/runs.h"
#include "text/text.h"

namespace plexaro::runs {

namespace {

std::string used_numbers_text(const std::set<std::int64_t>& used) {
  if (used.empty()) return "なし";
  return text::list_text(std::vector<std::int64_t>(used.begin(), used.end()));
}

void create_one(RunHost& host, console::ConsoleConnection& conn,
                std::set<std::int64_t>& used_numbers, const patch::PlannedGroup& group) {
  const std::int64_t number = patch::allocate(used_numbers);
  const std::string select = patch::build_fixture_selection_command(group.fixture_ids);
  const std::string store = patch::build_store_command(number, group.name);
  host.print("\n-- " + group.name + " (" + std::to_string(group.fixture_ids.size()) +
             "台) -> Group " + std::to_string(number));
  console::send_line(conn, select);
  console::pause(conn, console::pacing::kGroupSelectPause);
  console::recv_all(conn, console::pacing::kGroupSelectWait);
  console::send_line(conn, store);
  console::pause(conn, console::pacing::kGroupStorePause);
  host.print(console::recv_all(conn, console::pacing::kGroupStoreWait));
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
    for (const patch::PlannedGroup& group : plan) create_one(host, conn, used_numbers, group);
    conn.close();

    host.print("\nGroup作成が完了しました。");
    host.set_busy(false, "✅ Group作成 完了");
  });
}

}  // namespace plexaro::runs
