// Timing of the bulk jobs of patch building: matching 500 workbook types against a console
// library of 5,000 fixture types, the patch file of 100,000 fixtures with 16 channels each, and
// the group numbers of 2,500 groups against 20,000 used ones. Prints seconds (best of a few rounds)
// and the peak resident memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "patch/patch.h"

namespace {

using plexaro::addresslist::AddressRecord;
using plexaro::console::FixtureTypeEntry;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Gives the process's high-water mark, which never falls again, so a caller must read it before
// and after the work it wants to judge. Gives -1 on platforms without getrusage.
long peak_rss_kib() {
#if defined(__unix__) || defined(__APPLE__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
#else
  return -1;
#endif
}

const char* const kKinds[] = {"Spot", "Wash", "Beam", "Profile", "Par", "Strobe", "Blinder"};

// Each name is different because i % 7 picks the kind and i / 7 the number. For i = 50 the entry
// is No 51, "Maker10 Wash 7 LED", 10 channels, "Mode 2".
std::vector<FixtureTypeEntry> console_library(int count) {
  std::vector<FixtureTypeEntry> list;
  for (int i = 0; i < count; ++i) {
    const std::string maker = "Maker" + std::to_string(i % 40);
    list.push_back(
        FixtureTypeEntry{i + 1, maker + " " + kKinds[i % 7] + " " + std::to_string(i / 7) + " LED",
                         "SN", maker, std::to_string(8 + i % 24), "Mode " + std::to_string(i % 3)});
  }
  return list;
}

struct WorkbookType {
  std::string name;
  std::vector<std::optional<std::int64_t>> counts;
};

// A third exact names, a third near names, a third names the console does not know.
std::vector<WorkbookType> workbook_types(const std::vector<FixtureTypeEntry>& list, int count) {
  std::vector<WorkbookType> types;
  for (int i = 0; i < count; ++i) {
    // Steps through the library nine entries at a time. With 500 types the last index is 499 * 9 =
    // 4491, so nothing wraps or repeats in a list of 5,000.
    const auto& ft = list[static_cast<std::size_t>(i * 9 % list.size())];
    switch (i % 3) {
      case 0:
        types.push_back({ft.LongName, {16, 16}});
        break;
      case 1:
        // Leaves out the maker and the "LED" ending, so i = 1 asks for plain "Wash 1" and cannot
        // equal a library name.
        types.push_back({std::string(kKinds[i % 7]) + " " + std::to_string(i), {12}});
        break;
      default:
        types.push_back({"ムービング " + std::to_string(i), {std::nullopt}});
        break;
    }
  }
  return types;
}

void bench_matching() {
  const auto list = console_library(5000);
  const auto types = workbook_types(list, 500);
  double best = 1e9;
  int questions = 0;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    // Built inside the timed part, so each round also pays for whatever the matcher prepares from
    // the library.
    const plexaro::patch::FixtureTypeMatcher matcher(list);
    // Reset each round, so the printed count is that of one pass and not the sum of three.
    questions = 0;
    for (const auto& type : types) {
      questions +=
          matcher.match(type.name, type.counts).kind == plexaro::patch::MatchKind::Question;
    }
    best = std::min(best, seconds_since(start));
  }
  std::printf("match: 500 types x 5000 console types: %.3f s (%d questions of 5000 options)\n",
              best, questions);
}

void bench_build_xml() {
  std::vector<AddressRecord> records;
  records.reserve(100000);
  plexaro::console::TypeMatches matches;
  for (int t = 0; t < 20; ++t) {
    // The "&" here and the "<" and ">" in the long name are characters XML has to escape, so that
    // work is part of the timing. The key must be spelled exactly like the type name of the
    // records below.
    const std::string type = "Type " + std::to_string(t) + " & Co";
    matches[type] =
        FixtureTypeEntry{t + 1, "Long <" + std::to_string(t) + ">", "", "Acme", "16", "Mode 1"};
  }
  for (int i = 0; i < 100000; ++i) {
    const std::string type = "Type " + std::to_string(i % 20) + " & Co";
    // Packs 32 fixtures of 16 channels into each universe, 32 * 16 = 512. For i = 33 that gives
    // universe 2, address 17; the last fixture of a universe starts at 497 and ends on 512.
    records.push_back(AddressRecord{type + " " + std::to_string(i + 1), type, 16, i + 1, i / 32 + 1,
                                    i % 32 * 16 + 1, ""});
  }
  // Read once the records and matches exist, so their memory counts as "before building".
  const long rss_before = peak_rss_kib();
  double best = 1e9;
  std::size_t bytes = 0;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const std::string xml = plexaro::patch::build_xml(records, matches);
    // The clock is read while xml is still alive, so freeing the text is not timed.
    best = std::min(best, seconds_since(start));
    bytes = xml.size();
  }
  std::printf(
      "build_xml: 100000 fixtures x 16 channels: %.3f s, %.1f MB of text, "
      "peak RSS %.1f MB (%.1f MB before building)\n",
      best, static_cast<double>(bytes) / 1e6, static_cast<double>(peak_rss_kib()) / 1024,
      static_cast<double>(rss_before) / 1024);
}

// Group numbers for 2,500 groups on a console that already uses 1..20,000: every number handed
// out lies past the whole run of used ones.
void bench_allocate() {
  std::set<std::int64_t> used;
  for (std::int64_t n = 1; n <= 20000; ++n) used.insert(n);
  double best = 1e9;
  std::int64_t last = 0;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    plexaro::patch::GroupNumberAllocator numbers(used);
    for (int g = 0; g < 2500; ++g) last = numbers.allocate();
    best = std::min(best, seconds_since(start));
  }
  std::printf("allocate: 2500 groups against 20000 used numbers: %.6f s (last number %lld)\n", best,
              static_cast<long long>(last));
}

}  // namespace

int main() {
  bench_matching();
  bench_build_xml();
  bench_allocate();
  return 0;
}
