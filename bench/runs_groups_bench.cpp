// The group creation run at full time scale against the console simulator (its own delays at
// full scale too), for 20 planned groups. The second conversation must last its fixed
// 4.5 s + 5.5 s x 20 + 3.0 s (the cleared selection, the selection and the store per group, the
// group list read back at the end) plus under 1 s. It is timed twice: from the run's own log
// (the used-numbers line is printed just before the second connect, the completion line just
// after the close) and from the simulator's connection record, polled every millisecond. Exits
// non-zero where the overhead reaches 1 s or the simulator did not end with the 20 groups.
//
// Usage: bench_runs_groups        (takes about 125 s)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/runs.h"
#include "runs_bench_host.h"
#include "support/console_sim.h"

namespace {

namespace pacing = plexaro::console::pacing;
using plexaro::addresslist::AddressRecord;
using plexaro::runs::bench::Clock;
using plexaro::runs::bench::seconds_between;
using plexaro::runs::bench::TimedHost;
using plexaro::test_support::ConsoleSim;

constexpr double kLoginFixed = pacing::kGreetingWait + pacing::kLogin.total();
constexpr double kPerGroupFixed =
    pacing::kGroupClear.total() + pacing::kGroupSelect.total() + pacing::kGroupStore.total();
constexpr double kReadBackFixed = pacing::kGroupList.total();
constexpr double kListFixed = kLoginFixed + pacing::kList.total();
constexpr double kLimitSeconds = 1.0;

// Five types at three positions each: every type gives its own group and three position groups.
std::vector<AddressRecord> twenty_group_rig() {
  const char* const types[] = {"Spot", "Wash", "Beam", "Profile", "Par"};
  const char* const positions[] = {"FOH", "Truss 1", "Floor"};
  std::vector<AddressRecord> records;
  std::int64_t id = 1;
  for (int t = 0; t < 5; ++t) {
    for (int p = 0; p < 3; ++p) {
      for (int k = 0; k < 4; ++k, ++id) {
        records.push_back({std::string(types[t]) + " " + std::to_string(id), types[t], 16, id,
                           t + 1, (p * 4 + k) * 16 + 1, positions[p]});
      }
    }
  }
  return records;
}

// When the simulator saw each connection open and the last one close, by polling its record.
class ConnectionWatch {
 public:
  explicit ConnectionWatch(const ConsoleSim& sim) : thread_([this, &sim] { watch(sim); }) {}
  ~ConnectionWatch() { stop(); }
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Valid after stop().
  std::vector<Clock::time_point> opened;  // one per connection, in order
  std::vector<Clock::time_point> closed;  // each time no connection was open any more

 private:
  void watch(const ConsoleSim& sim) {
    int seen_opened = 0, seen_open_now = 0;
    while (!stop_) {
      int now_opened = seen_opened, now_open = seen_open_now;
      try {
        now_opened = sim.connections_opened();
        now_open = sim.connections_open_now();
      } catch (const std::exception&) {
        // Not written yet: the simulator writes its record on the first connection.
      }
      const auto at = Clock::now();
      for (; seen_opened < now_opened; ++seen_opened) opened.push_back(at);
      if (seen_open_now > 0 && now_open == 0) closed.push_back(at);
      seen_open_now = now_open;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main() {
  const auto records = twenty_group_rig();
  const auto plan = plexaro::patch::plan_groups(records);
  const double fixed =
      kLoginFixed + kPerGroupFixed * static_cast<double>(plan.size()) + kReadBackFixed;
  std::printf("planned groups: %zu; fixed minimum of the second conversation: %.1f s\n",
              plan.size(), fixed);

  ConsoleSim sim(ConsoleSim::Options{}.with_time_scale(1.0));
  TimedHost host;
  host.working_data().set_records(records);
  plexaro::runs::FieldSnapshot snapshot;
  snapshot.host = sim.host();
  snapshot.port = plexaro::runs::port_field(std::to_string(sim.port()));
  snapshot.username = "administrator";
  snapshot.password = "admin";

  ConnectionWatch watch(sim);
  const auto start = Clock::now();
  plexaro::runs::create_groups_worker(host, snapshot);
  const auto end = Clock::now();
  sim.wait_until_no_connections();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  watch.stop();

  bool ok = host.status() == "✅ Group作成 完了";
  std::printf("status: %s\n", host.status().c_str());
  std::printf("whole run: %.3f s (fixed minimum %.1f s)\n", seconds_between(start, end),
              kListFixed + fixed);

  const auto used_line = host.first_print("使用中: ");
  const auto done_line = host.first_print("\nGroup作成が完了しました。");
  if (used_line && done_line) {
    const double took = seconds_between(*used_line, *done_line);
    std::printf("second conversation, from the log lines: %.3f s, overhead %.3f s\n", took,
                took - fixed);
    ok = ok && took - fixed < kLimitSeconds && took >= fixed;
  } else {
    std::printf("second conversation: the log lacks the used-numbers or the completion line\n");
    ok = false;
  }
  if (watch.opened.size() == 2 && watch.closed.size() == 2) {
    const double took = seconds_between(watch.opened[1], watch.closed[1]);
    std::printf(
        "second conversation, as the simulator saw it (1 ms polling): %.3f s, overhead %.3f s\n"
        "  (the simulator's own greeting delay at full scale, 0.1 s, is part of the overhead)\n",
        took, took - fixed);
  } else {
    std::printf("simulator record: %zu connections opened, %zu closes seen\n", watch.opened.size(),
                watch.closed.size());
  }

  const auto groups = sim.groups();
  bool groups_ok = groups.size() == plan.size();
  for (std::size_t i = 0; groups_ok && i < plan.size(); ++i) {
    groups_ok = groups[i].number == static_cast<int>(i + 1) && groups[i].name == plan[i].name &&
                groups[i].fixture_ids.size() == plan[i].fixture_ids.size();
  }
  std::printf("simulator groups: %zu stored, %s\n", groups.size(),
              groups_ok ? "numbers 1..20 with the planned names and fixtures" : "NOT as planned");
  ok = ok && groups_ok;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
