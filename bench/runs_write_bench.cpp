// The import run's file write: the patch file of 100,000 fixtures with 16 channels each, written
// through write_file_atomically (temporary file beside it, then a rename over the old file)
// versus one plain std::ofstream write of the same bytes into the same folder. Each way replaces
// a file of its own that the previous round left, as the import run does from its second run
// on. Rounds rotate which way goes first so that none always finds the page cache warmer.
// Target: the atomic write no slower than twice the plain write, judged on the medians (single
// rounds swing with the page cache and writeback).
//
// Usage: bench_runs_write [FOLDER]    (default: a fresh folder under the system's temp folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "patch/patch.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using plexaro::addresslist::AddressRecord;
using plexaro::console::FixtureTypeEntry;
using Clock = std::chrono::steady_clock;

constexpr int kFixtures = 100000;
constexpr int kRounds = 9;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string patch_text() {
  plexaro::console::TypeMatches matches;
  for (int t = 0; t < 20; ++t) {
    const std::string type = "Type " + std::to_string(t);
    matches[type] =
        FixtureTypeEntry{t + 1, "Moving Head " + std::to_string(t), "MH", "Acme", "16", "Mode 1"};
  }
  std::vector<AddressRecord> records;
  records.reserve(kFixtures);
  for (int i = 0; i < kFixtures; ++i) {
    const std::string type = "Type " + std::to_string(i % 20);
    records.push_back(AddressRecord{type + " " + std::to_string(i + 1), type, 16, i + 1, i / 32 + 1,
                                    i % 32 * 16 + 1, ""});
  }
  return plexaro::patch::build_xml(records, matches);
}

void plain_write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("plain write failed: " + path.string());
}

struct Way {
  const char* name;
  std::function<void()> write;
  std::vector<double> seconds;
};

struct TempFolder {
  fs::path path;
  bool owned = false;
  ~TempFolder() {
    std::error_code ignored;
    if (owned) fs::remove_all(path, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TempFolder folder;
  if (argc > 1) {
    folder.path = argv[1];
  } else {
    folder.path =
        fs::temp_directory_path() /
        ("plexaro-write-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    folder.owned = true;
  }
  fs::create_directories(folder.path);

  const auto build_start = Clock::now();
  const std::string text = patch_text();
  std::printf("build_xml: %d fixtures x 16 channels: %.3f s, %.1f MB\n", kFixtures,
              seconds_since(build_start), static_cast<double>(text.size()) / 1e6);

  const fs::path atomic_path = folder.path / "generated_patch.xml";
  const fs::path plain_path = folder.path / "plain_patch.xml";
  const fs::path fresh_path = folder.path / "fresh_patch.xml";
  // The third way shows what replacing costs by itself: the same atomic write where no old
  // file stands in the way (the file is removed between rounds, outside the timing).
  Way ways[] = {
      {"write_file_atomically, replacing",
       [&] { plexaro::platform::write_file_atomically(atomic_path, text); },
       {}},
      {"plain std::ofstream, replacing", [&] { plain_write(plain_path, text); }, {}},
      {"write_file_atomically, no old file",
       [&] { plexaro::platform::write_file_atomically(fresh_path, text); },
       {}},
  };
  constexpr std::size_t kWays = std::size(ways);
  for (int round = 0; round < kRounds; ++round) {
    std::error_code ignored;
    fs::remove(fresh_path, ignored);
    std::printf("round %d:", round + 1);
    for (std::size_t k = 0; k < kWays; ++k) {
      Way& way = ways[(static_cast<std::size_t>(round) + k) % kWays];
      const auto start = Clock::now();
      way.write();
      way.seconds.push_back(seconds_since(start));
    }
    for (const Way& way : ways) std::printf("  %.3f s", way.seconds.back());
    std::printf("\n");
  }
  for (const auto& path : {atomic_path, plain_path, fresh_path}) {
    if (fs::file_size(path) != text.size()) {
      std::printf("FAIL: %s has the wrong size\n", path.string().c_str());
      return 1;
    }
  }

  for (Way& way : ways) {
    std::sort(way.seconds.begin(), way.seconds.end());
    std::printf("%-36s best %.3f s, median %.3f s\n", way.name, way.seconds.front(),
                way.seconds[kRounds / 2]);
  }
  const auto& atomic = ways[0].seconds;
  const auto& plain = ways[1].seconds;
  const double ratio = atomic[kRounds / 2] / plain[kRounds / 2];
  std::printf("atomic / plain, bests: %.2f\n", atomic.front() / plain.front());
  std::printf("atomic / plain, medians: %.2f (target <= 2.00): %s\n", ratio,
              ratio <= 2.0 ? "PASS" : "FAIL");
  return ratio <= 2.0 ? 0 : 1;
}
