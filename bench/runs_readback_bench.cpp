// The import run's read-back of a large show at full time scale against the console simulator:
// 100,000 fixtures with 43-character names imported, then listed back by their IDs in pieces.
// Prints the run's duration against its fixed minimum, the read-back's share of it (from the
// log line of the import's reply to the run's end), and the process's peak memory. Exits
// non-zero unless the run ends "✅ Import 完了" with every fixture confirmed.
//
// Usage: bench_runs_readback [FIXTURES]   (default 100000; about half a minute)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "runs/runs.h"
#include "runs/sim_fixtures.h"
#include "runs_bench_host.h"
#include "support/temp_dir.h"

namespace {

namespace pacing = plexaro::console::pacing;
namespace rt = plexaro::runs::testing;
using plexaro::runs::bench::Clock;
using plexaro::runs::bench::seconds_between;
using plexaro::runs::bench::TimedHost;
using plexaro::test_support::ConsoleSim;

constexpr double kFixedMinimum = pacing::kGreetingWait + pacing::kLogin.total() +
                                 3 * pacing::kImportStep.total() + pacing::kImportRoot.total() +
                                 pacing::kImportList.total();

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  plexaro::test_support::TempDir dir;
  auto options = rt::sim_options(dir, "1|Dimmer Channel|Dim|Generic|GEN|1|Standard\n");
  options.time_scale = 1.0;
  ConsoleSim sim(options);

  std::vector<plexaro::addresslist::AddressRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    const std::string number = std::to_string(i + 1);
    // 43 characters, as long show names run.
    std::string name = "Upstage Truss Dimmer Circuit " + number;
    name.resize(43, '.');
    records.push_back({name, "Dimmer", 1, i + 1, i / 512 + 1, i % 512 + 1, ""});
  }
  TimedHost host;
  host.working_data().set_records(records);
  host.working_data().set_type_matches(
      {{"Dimmer", {1, "Dimmer Channel", "Dim", "Generic", "1", "Standard"}}});
  plexaro::runs::FieldSnapshot snapshot = rt::console_snapshot(sim.port());
  snapshot.importexport_dir = sim.importexport_dir().string();

  const auto start = Clock::now();
  plexaro::runs::import_worker(host, snapshot);
  const auto end = Clock::now();

  // The read-back starts after "CD Root", whose reply is not logged: the import's reply is the
  // last logged line before it, CD Root's pause and wait follow.
  std::optional<Clock::time_point> import_reply;
  for (const auto& stamped : host.printed()) {
    if (stamped.message.find("fixtures patched") != std::string::npos) import_reply = stamped.at;
  }
  const double total = seconds_between(start, end);
  std::printf("fixtures: %ld, read-back commands: %ld\n", count, (count + 999) / 1000);
  std::printf("import run: %.2f s (fixed pauses and waits %.1f s)\n", total, kFixedMinimum);
  if (import_reply) {
    std::printf("read-back (after CD Root): %.2f s\n",
                seconds_between(*import_reply, end) - pacing::kImportRoot.total());
  }
  std::printf("peak memory of this process: %.1f MiB\n", peak_mib());
  std::printf("status: %s\n", host.status().c_str());
  const std::string expected =
      "コンソールで確認: " + std::to_string(count) + " 台中 " + std::to_string(count) + " 台が一致";
  bool confirmed = false;
  for (const auto& stamped : host.printed()) confirmed = confirmed || stamped.message == expected;
  std::printf("%s\n", confirmed ? expected.c_str() : "not every fixture confirmed");
  return confirmed && host.status() == "✅ Import 完了" ? 0 : 1;
}
