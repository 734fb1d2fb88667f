// Timing of the patch workbook for 100,000 fixtures over 200 universes: the tables built from
// the records and the check, the .xlsx written, and the whole `plexaro-tool report` command
// (records and matches read from JSON, the check, the tables, the file) run in process. Best
// of a few rounds; the peak memory of the process at the end.
//   bench_patch_report [FOLDER]   (default: a fresh temporary folder, removed afterwards)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_registry.h"
#include "patch/preflight.h"
#include "patch/report/patch_tables.h"

namespace {

namespace fs = std::filesystem;
using plexaro::addresslist::AddressRecord;
using Clock = std::chrono::steady_clock;

constexpr int kFixtures = 100000;
constexpr int kUniverses = 200;
constexpr int kTypes = 20;
// With a footprint of 1 the 500 fixtures of a universe take addresses 1 to 500, inside the 512
// channels of DMX. A footprint of 2 would already run up to address 999.
constexpr int kFootprint = 1;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps the shortest round, so a round slowed by other load on the machine does not count.
// Whatever f assigns outside itself stays as the last round left it. With no rounds the starting
// 1e9 comes back.
template <typename F>
double best_of(int rounds, F f) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

// Blocks of 50 fixtures share a type and the names repeat every 1000: fixtures 0 to 49 give "Type
// 0", 50 to 99 "Type 1", 1000 "Type 0" again. The text must equal the keys built in matches(), or
// the type has no match.
std::string type_name(int i) { return "Type " + std::to_string((i / 50) % kTypes); }

// A tidy rig with Japanese positions, every type matched, a few clashes.
std::vector<AddressRecord> rig() {
  const char* positions[] = {"FOH", "1st Truss", "上手タワー", "床置き"};
  std::vector<AddressRecord> records;
  records.reserve(kFixtures);
  const int per_universe = kFixtures / kUniverses;
  for (int i = 0; i < kFixtures; ++i) {
    AddressRecord r;
    r.type_name = type_name(i);
    r.fixture_id = i + 1;
    r.fixture_name_raw = r.type_name + " (1ch) " + std::to_string(r.fixture_id);
    r.channel_count = kFootprint;
    r.universe = 1 + i / per_universe;
    r.address = 1 + (i % per_universe) * kFootprint;
    // For i = 999 the universe is 2 and the address drops from 500 to 499, the one fixture 998
    // already holds. The index hit is the last of its universe, so the address cannot fall to 0.
    if (i % 1000 == 999) r.address -= 1;  // one clash in a thousand
    // Positions change every 25 fixtures, so each block of 50 of one type is split over two of
    // them.
    r.position = positions[(i / 25) % 4];
    records.push_back(std::move(r));
  }
  return records;
}

plexaro::console::TypeMatches matches() {
  plexaro::console::TypeMatches m;
  for (int t = 0; t < kTypes; ++t) {
    plexaro::console::FixtureTypeEntry e;
    e.No = t + 1;
    e.LongName = "Type " + std::to_string(t);
    e.Mode = "Mode 1";
    e.DMXFootprint = std::to_string(kFootprint);
    m["Type " + std::to_string(t)] = e;
  }
  return m;
}

// Records go out as one JSON object per line, matches as a single object keyed by type name. Every
// record must have its channel count set, since it is dereferenced unchecked.
void write_inputs(const std::vector<AddressRecord>& records,
                  const plexaro::console::TypeMatches& type_matches, const fs::path& records_path,
                  const fs::path& matches_path) {
  std::ofstream out(records_path, std::ios::binary);
  for (const AddressRecord& r : records) {
    out << nlohmann::json{{"fixture_name_raw", r.fixture_name_raw},
                          {"type_name", r.type_name},
                          {"channel_count", *r.channel_count},
                          {"fixture_id", r.fixture_id},
                          {"universe", r.universe},
                          {"address", r.address},
                          {"position", r.position}}
               .dump()
        << '\n';
  }
  nlohmann::json m = nlohmann::json::object();
  for (const auto& [name, e] : type_matches) {
    m[name] = {{"No", e.No},         {"LongName", e.LongName},         {"ShortName", e.ShortName},
               {"Manufacturer", ""}, {"DMXFootprint", e.DMXFootprint}, {"Mode", e.Mode}};
  }
  // The temporary stream closes at the end of this statement and the records stream on return, so
  // both files are complete before the command reads them.
  std::ofstream(matches_path, std::ios::binary) << m.dump();
}

// ru_maxrss is in kilobytes on Linux. It is a high-water mark for the whole process, so the
// earlier stages count too.
double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool own_folder = argc < 2;
  const fs::path folder =
      own_folder ? fs::temp_directory_path() / ("bench_patch_report_" + std::to_string(::getpid()))
                 : fs::path(argv[1]);
  fs::create_directories(folder);

  const auto records = rig();
  const auto type_matches = matches();
  const auto report = plexaro::patch::check_patch(records, type_matches, {});
  std::vector<plexaro::patch::Table> tables;
  // The check ran once above, outside the timing. The tables of the last round are kept for the
  // workbook stage below.
  const double tables_s =
      best_of(5, [&] { tables = plexaro::patch::patch_tables(records, type_matches, report); });
  std::printf("patch_tables:          %d fixtures, %zu universes, %zu findings: %.4f s\n",
              kFixtures, report.universes.size(), report.findings.size(), tables_s);

  const fs::path xlsx = folder / "rig_パッチ表.xlsx";
  const double write_s = best_of(5, [&] { plexaro::patch::write_patch_workbook(xlsx, tables); });
  std::printf("write_patch_workbook:  %ju bytes: %.4f s\n",
              static_cast<std::uintmax_t>(fs::file_size(xlsx)), write_s);

  const fs::path records_path = folder / "records.jsonl";
  const fs::path matches_path = folder / "matches.json";
  write_inputs(records, type_matches, records_path, matches_path);
  const auto& command = plexaro::cli::commands().at("report");
  int status = 0;
  // Each round gets fresh streams, so the error text printed belongs to that round alone, and each
  // writes over the same workbook.
  const double command_s = best_of(5, [&] {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    status = command.run({"--records", records_path.string(), "--matches", matches_path.string(),
                          "--out", xlsx.string()},
                         in, out, err);
    if (status != 0) std::fprintf(stderr, "%s", err.str().c_str());
  });
  std::printf("plexaro-tool report:   records, matches, check, tables, file: %.4f s (status %d)\n",
              command_s, status);
  std::printf("peak memory: %.1f MiB\n", peak_mib());

  // Only the folder named after this process is deleted; one given by the caller stays with its
  // files.
  if (own_folder) fs::remove_all(folder);
  // Only the command has a time limit; the table and workbook timings are just printed.
  const bool ok = status == 0 && command_s < 1.0;
  std::printf("%s: plexaro-tool report of %d fixtures within a second\n", ok ? "PASS" : "FAIL",
              kFixtures);
  return ok ? 0 : 1;
}
