// The whole road once, at full time scale, against the console simulator (its own delays at
// full scale too): import-folder detection, load and match of a small column-mapped workbook
// (the header-row, column and one type question answered by script), import, and group
// creation. Prints each run's duration against its fixed minimum, then whether the simulator
// ended with the expected patch and groups. Exits non-zero where a run failed or the console
// state is not the expected one.
//
// Usage: bench_runs_road        (takes about 90 s)
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/runs.h"
#include "runs/sim_fixtures.h"
#include "runs/workbooks.h"
#include "runs_bench_host.h"

namespace {

namespace pacing = plexaro::console::pacing;
namespace rt = plexaro::runs::testing;
using plexaro::addresslist::AddressRecord;
using plexaro::runs::bench::Clock;
using plexaro::runs::bench::seconds_between;
using plexaro::runs::bench::TimedHost;
using plexaro::test_support::ConsoleSim;

constexpr double kLogin = pacing::kGreetingWait + pacing::kLogin.total();
constexpr double kListing = kLogin + pacing::kList.total();
constexpr double kDetect = kLogin + pacing::kDetectEditSetup.total() +
                           pacing::kDetectSelectDrive.total() + pacing::kDetectRoot.total();
constexpr double kImport = kLogin + 3 * pacing::kImportStep.total() + pacing::kImportRoot.total() +
                           pacing::kImportList.total();
constexpr double kPerGroup =
    pacing::kGroupClear.total() + pacing::kGroupSelect.total() + pacing::kGroupStore.total();
constexpr double kGroupReadBack = pacing::kGroupList.total();

// One workbook row and what the console must end up with for it.
struct RigRow {
  const char* name;
  int id, universe, address;
  const char* position;
  const char* type;  // the type name the reader gives
  int type_no;       // the console type it must be patched as
  int channels;      // that type's footprint
};

// ZETA SPOT is matched by similarity and channel count, Zeta Wash by its exact name, Par64 by
// similarity alone, and ムービング only by the user's answer.
const std::vector<RigRow>& rig() {
  static const std::vector<RigRow> rows = {
      {"ZETA SPOT (16ch) 1", 1, 1, 1, "FOH", "ZETA SPOT", 3, 16},
      {"ZETA SPOT (16ch) 2", 2, 1, 17, "FOH", "ZETA SPOT", 3, 16},
      {"ZETA SPOT (16ch) 3", 3, 1, 33, "Back", "ZETA SPOT", 3, 16},
      {"ZETA SPOT (16ch) 4", 4, 1, 49, "Back", "ZETA SPOT", 3, 16},
      {"Zeta Wash (12ch) 1", 11, 1, 101, "FOH", "Zeta Wash", 5, 12},
      {"Zeta Wash (12ch) 2", 12, 1, 113, "FOH", "Zeta Wash", 5, 12},
      {"Zeta Wash (12ch) 3", 13, 1, 125, "FOH", "Zeta Wash", 5, 12},
      {"Par64 (4ch) 1", 21, 2, 1, "", "Par64", 6, 4},
      {"Par64 (4ch) 2", 22, 2, 5, "", "Par64", 6, 4},
      {"Par64 (4ch) 3", 23, 2, 9, "", "Par64", 6, 4},
      {"Par64 (4ch) 4", 24, 2, 13, "", "Par64", 6, 4},
      {"ムービング (8ch) 1", 31, 2, 101, "Floor", "ムービング", 4, 24},
      {"ムービング (8ch) 2", 32, 2, 125, "Floor", "ムービング", 4, 24},
  };
  return rows;
}

constexpr const char* kMovingAnswer = "No.4 Zeta Spot / Acme / Extended / 24ch";

std::string write_workbook(const plexaro::test_support::TempDir& dir) {
  std::vector<rt::SimpleRow> rows;
  for (const RigRow& r : rig()) {
    rows.push_back({r.name, std::to_string(r.id), std::to_string(r.universe),
                    std::to_string(r.address), r.position});
  }
  return rt::write_simple(dir.file("road.xlsx"), rows);
}

struct Timed {
  const char* name;
  double seconds;
  double minimum;
  std::string status;
  bool ok;
};

Timed time_run(const char* name, double minimum, const char* success, TimedHost& host,
               const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  const double took = seconds_between(start, Clock::now());
  return {name, took, minimum, host.status(), host.status() == success && !host.busy()};
}

bool patch_as_expected(const ConsoleSim& sim) {
  using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t, int>;
  std::vector<Key> expected, got;
  for (const RigRow& r : rig()) {
    expected.emplace_back(r.id, r.type_no, (r.universe - 1) * 512 + r.address, r.channels);
  }
  for (const auto& f : sim.patched_fixtures()) {
    got.emplace_back(f.fixture_id, f.type_no, f.address, f.channels);
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  std::printf(
      "patch: %zu fixtures patched by %d import(s), %s\n", got.size(), sim.successful_imports(),
      got == expected ? "IDs, types, addresses and channels as expected" : "NOT as expected");
  return got == expected && sim.successful_imports() == 1;
}

bool groups_as_expected(const ConsoleSim& sim,
                        const std::vector<plexaro::patch::PlannedGroup>& plan) {
  const auto groups = sim.groups();
  bool ok = groups.size() == plan.size();
  for (std::size_t i = 0; ok && i < plan.size(); ++i) {
    auto ids = plan[i].fixture_ids;
    std::sort(ids.begin(), ids.end());
    ok = groups[i].number == static_cast<int>(i + 1) && groups[i].name == plan[i].name &&
         groups[i].fixture_ids == ids;
  }
  std::printf("groups: %zu stored of %zu planned, %s\n", groups.size(), plan.size(),
              ok ? "numbers, names and fixtures as planned" : "NOT as planned");
  return ok;
}

}  // namespace

int main() {
  plexaro::test_support::TempDir dir;
  const std::string workbook = write_workbook(dir);
  std::vector<AddressRecord> expected_records;
  for (const RigRow& r : rig()) {
    expected_records.push_back(
        {r.name, r.type, std::nullopt, r.id, r.universe, r.address, r.position});
  }
  const auto plan = plexaro::patch::plan_groups(expected_records);

  ConsoleSim sim(rt::sim_options(dir).with_time_scale(1.0));
  TimedHost host;
  plexaro::runs::FieldSnapshot snapshot = rt::console_snapshot(sim.port());
  snapshot.excel_path = workbook;
  snapshot.format = "simple";

  std::vector<Timed> runs;
  runs.push_back(time_run("detect", kDetect, "✅ 自動検出 完了", host,
                          [&] { plexaro::runs::auto_detect_dir_worker(host, snapshot); }));
  // The console names its folder the Windows way; on this machine the simulator's own folder
  // is where it reads the patch file from.
  std::string detected = host.importexport_dir().value_or("");
  std::replace(detected.begin(), detected.end(), '\\', '/');
  const bool detect_ok = detected == sim.importexport_dir().generic_string();
  std::printf("detected folder: %s (%s)\n", host.importexport_dir().value_or("none").c_str(),
              detect_ok ? "the simulator's importexport folder" : "NOT the expected folder");
  snapshot.importexport_dir = sim.importexport_dir().string();

  host.answer_integer(2);
  for (const char* column : {"Name", "ID", "Univ", "Addr", "Pos"}) host.answer_choice(column);
  host.answer_choice(kMovingAnswer);
  runs.push_back(time_run("load + match", kListing, "✅ 読み込み・照合 完了", host,
                          [&] { plexaro::runs::load_and_match_worker(host, snapshot); }));
  const bool questions_ok = host.unscripted().empty() && host.unused_answers() == 0;
  for (const auto& q : host.unscripted()) std::printf("unscripted question: %s\n", q.c_str());
  std::printf("matched types: %zu, records kept: %zu\n", host.working_data().type_matches().size(),
              host.working_data().records().size());

  runs.push_back(time_run("import", kImport, "✅ Import 完了", host,
                          [&] { plexaro::runs::import_worker(host, snapshot); }));
  const double groups_minimum =
      kListing + kLogin + kPerGroup * static_cast<double>(plan.size()) + kGroupReadBack;
  runs.push_back(time_run("groups", groups_minimum, "✅ Group作成 完了", host,
                          [&] { plexaro::runs::create_groups_worker(host, snapshot); }));

  bool ok = detect_ok && questions_ok;
  std::printf("\n%-14s %9s %9s %9s  %s\n", "run", "took s", "minimum s", "over s", "status");
  for (const Timed& t : runs) {
    std::printf("%-14s %9.3f %9.1f %9.3f  %s\n", t.name, t.seconds, t.minimum,
                t.seconds - t.minimum, t.status.c_str());
    ok = ok && t.ok && t.seconds >= t.minimum;
  }
  std::printf("(each connection includes the simulator's own 0.1 s greeting delay)\n\n");
  ok = patch_as_expected(sim) && ok;
  ok = groups_as_expected(sim, plan) && ok;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  if (!ok) {
    for (const auto& p : host.printed()) std::printf("log: %s\n", p.message.c_str());
  }
  return ok ? 0 : 1;
}
