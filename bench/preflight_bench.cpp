// Timing of the patch check for 100,000 fixtures over 200 universes: a tidy rig packed end to
// end, and a careless one with random addresses where most fixtures clash (about 1.5 million
// overlapping pairs, counted in full, the first 10,000 listed). Also the universe map of the
// tidy rig and its PNG. Prints seconds, best of a few rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "patch/map/universe_map.h"
#include "patch/preflight.h"

namespace {

using plexaro::addresslist::AddressRecord;
using Clock = std::chrono::steady_clock;

// 100,000 fixtures over 200 universes make 500 per universe, which fits into 512 channels only at
// one channel each.
constexpr int kFixtures = 100000;
constexpr int kUniverses = 200;
constexpr int kTypes = 20;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The keys must be spelled like the type names that rig() gives its records. The footprint is
// stored as text, and should be the same number that is passed to rig().
plexaro::console::TypeMatches matches(int footprint) {
  plexaro::console::TypeMatches m;
  for (int t = 0; t < kTypes; ++t) {
    plexaro::console::FixtureTypeEntry e;
    e.No = t + 1;
    e.LongName = "Type " + std::to_string(t);
    e.DMXFootprint = std::to_string(footprint);
    m["Type " + std::to_string(t)] = e;
  }
  return m;
}

// The tidy layout stays within a universe only with a footprint of 1, where addresses run from 1
// to 500. Random addresses take any footprint: with 16 channels, 500 fixtures make 124,750 pairs
// per universe, of which about 6% start less than 16 apart, hence some 1.5 million over 200
// universes.
std::vector<AddressRecord> rig(bool random_addresses, int footprint) {
  // The fixed seed gives the same rig on every run. Standard libraries may turn the generator's
  // output into addresses differently, so compare pair counts only between builds that use the
  // same one.
  std::mt19937 random(42);
  std::vector<AddressRecord> records;
  records.reserve(kFixtures);
  const int per_universe = kFixtures / kUniverses;
  for (int i = 0; i < kFixtures; ++i) {
    AddressRecord r;
    // Types come in blocks of 50, so a universe holds ten of them: types 0 to 9 in universe 1, 10
    // to 19 in universe 2, then from the start again.
    r.type_name = "Type " + std::to_string((i / 50) % kTypes);
    r.fixture_id = i + 1;
    r.fixture_name_raw = r.type_name + " " + std::to_string(r.fixture_id);
    r.universe = 1 + i / per_universe;
    r.address = random_addresses ? std::uniform_int_distribution<int>(1, 512)(random)
                                 : 1 + (i % per_universe) * footprint;
    r.channel_count = footprint;
    records.push_back(std::move(r));
  }
  return records;
}

// Keeps the fastest round, the one least disturbed by other work on the machine. Callers let f
// assign to a variable outside it, so the last round's result remains for printing and for the
// next step.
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

}  // namespace

int main() {
  const auto tidy = rig(false, 1);
  const auto tidy_matches = matches(1);
  plexaro::patch::PreflightReport report;
  const double tidy_s =
      best_of(5, [&] { report = plexaro::patch::check_patch(tidy, tidy_matches, {}); });
  std::printf("check_patch, tidy rig:     %d fixtures, %d universes, %zu findings: %.4f s\n",
              kFixtures, kUniverses, report.findings.size(), tidy_s);

  const auto careless = rig(true, 16);
  const auto careless_matches = matches(16);
  plexaro::patch::PreflightReport clashes;
  const double careless_s =
      best_of(5, [&] { clashes = plexaro::patch::check_patch(careless, careless_matches, {}); });
  std::printf(
      "check_patch, careless rig: %d fixtures, %zu overlapping pairs, %zu findings: %.4f s\n",
      kFixtures, clashes.overlap_pairs, clashes.findings.size(), careless_s);

  // Uses the tidy rig's report left by the last timed check. The layout is computed once, outside
  // the drawing time.
  const auto layout = plexaro::patch::layout_map(report);
  plexaro::patch::Raster raster;
  const double map_s = best_of(3, [&] { raster = plexaro::patch::render_map(report, layout); });
  std::vector<std::uint8_t> png;
  const double png_s = best_of(3, [&] { png = plexaro::patch::encode_png(raster); });
  std::printf("universe map, %d universes: %dx%d px drawn in %.4f s, PNG %zu bytes in %.4f s\n",
              kUniverses, raster.width, raster.height, map_s, png.size(), png_s);
  // Only the two checks decide the exit code; the map and PNG times are just printed.
  const bool ok = tidy_s < 0.2 && careless_s < 0.2;
  std::printf("%s: the check stays under 0.2 s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
