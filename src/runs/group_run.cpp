#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "patch/console_check.h"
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

// The list text's quoting shows each character that was taken out (\x08, \u2028).
std::string group_name_changed_line(const std::string& name, const std::string& sent) {
  return "Group名から送れない文字を除きました: " + text::quote_text(name) + " -> " +
         text::quote_text(sent);
}

// Numbers are given in plan order, each the smallest still free, before the conversation
// starts: allocating touches nothing on the console. A name that cannot go into the command
// line as it stands is said in the log, the workbook's and the console's form side by side.
std::vector<console::GroupStore> stores_for(RunHost& host,
                                            const std::vector<patch::PlannedGroup>& plan,
                                            std::set<std::int64_t> used_numbers) {
  patch::GroupNumberAllocator numbers(std::move(used_numbers));
  std::vector<console::GroupStore> stores;
  stores.reserve(plan.size());
  for (const patch::PlannedGroup& group : plan) {
    const std::int64_t number = numbers.allocate();
    const std::string sent = patch::group_store_name(group.name);
    if (sent != group.name) host.print(group_name_changed_line(group.name, sent));
    stores.push_back({number, group.name, group.fixture_ids.size(),
                      patch::build_selection_commands(group.fixture_ids),
                      patch::build_store_command(number, group.name)});
  }
  return stores;
}

// Logs the check; false when a stored group is missing or named otherwise, or the listing
// cannot be read.
bool report_group_check(RunHost& host, const std::optional<patch::ConsoleCheck>& check) {
  if (!check) {
    host.print(patch::kListingUnreadableLine);
    return false;
  }
  for (const auto& line : patch::group_check_lines(*check)) host.print(line);
  return check->confirmed();
}

}  // namespace

void create_groups_worker(RunHost& host, const FieldSnapshot& snapshot) {
  detail::run_guarded(host, detail::kRunFailed, [&] {
    host.set_busy(true, "⏳ Group作成中...");
    const std::int64_t port = read_port(snapshot.port);
    host.print("\n使用中のGroup番号を取得しています...");
    std::set<std::int64_t> used_numbers = console::fetch_used_group_numbers(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    host.print("使用中: " + used_numbers_text(used_numbers));

    const std::vector<patch::PlannedGroup> plan = patch::plan_groups(host.working_data().records());
    const std::vector<console::GroupStore> stores = stores_for(host, plan, std::move(used_numbers));
    const auto listing =
        console::store_groups(snapshot.host, port, snapshot.username, snapshot.password, stores,
                              detail::log_to(host), host.time_scale());
    std::vector<std::pair<std::int64_t, std::string>> stored;
    stored.reserve(stores.size());
    for (const console::GroupStore& store : stores) stored.emplace_back(store.number, store.name);

    std::optional<patch::ConsoleCheck> check;
    if (listing) check = patch::check_console_groups(stored, *listing);
    const bool confirmed = report_group_check(host, check);
    host.print("\nGroup作成が完了しました。");
    host.set_busy(false, confirmed ? "✅ Group作成 完了" : "⚠ Group 未確認");
  });
}

}  // namespace plexaro::runs
