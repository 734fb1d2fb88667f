// What the simulated console holds across connections: its fixture-type library, the patch of
// the last successful import (or of the --patch file it starts with), the group table, the selected
// drive, and the connection counts. Every change is written at once to <drive>/sim-state/ so that
// tests can inspect it:
//   patched.json      {"imports": N, "fixtures": [{layer_index, layer_name, index, fixture_id,
//                      name, type_no, type_name, address, channels}, ...]}
//   groups.json       [{"number": N, "name": "...", "fixtures": [ids...]}, ...] by rising number
//   connections.json  {"opened": N, "open_now": M}
// Files are replaced whole (written aside, then renamed), so a reader never sees half a file.
//
// Thread rules: one session thread per connection calls in; every member function locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library.h"
#include "options.h"
#include "patch_import.h"

namespace plexaro::console_sim {

struct Group {
  int number = 0;
  std::string name;
  std::vector<std::int64_t> fixture_ids;
};

struct Drive {
  int number = 0;
  std::string name;
  std::filesystem::path shows;         // what SelectDrive lists as its path
  std::filesystem::path importexport;  // where Import reads from
};

class SimState {
 public:
  SimState(const Options& options, std::vector<FixtureType> library);

  const Options& options() const { return options_; }

  // Appends one received line to the --log file (the caller has masked secrets).
  void log_received(const std::string& line);
  void connection_opened();
  void connection_closed();

  // Never changes after start, so it is read without the lock.
  const std::vector<FixtureType>& library() const { return library_; }
  // How many patched fixtures use each fixture type number.
  std::map<std::int64_t, int> instances() const;
  // The fixture-type listing, made by `build` once for each patch the console holds (its Used
  // column counts the patched fixtures) and shared by every connection that asks: a library of
  // a hundred thousand types lists tens of MB, and twenty clients that never read their replies
  // would otherwise hold twenty copies, and build them at once.
  std::shared_ptr<const std::string> fixture_type_listing(
      const std::function<std::string()>& build);
  std::vector<Group> groups() const;
  // Stores or replaces group `number`; false (nothing stored) where the groups would then hold
  // more than kMaxGroupedFixtures fixtures in all.
  bool store_group(int number, const std::string& name, std::vector<std::int64_t> fixture_ids);
  static constexpr std::size_t kMaxGroupedFixtures = 1'000'000;

  const std::vector<Drive>& drives() const { return drives_; }
  int selected_drive() const;
  bool select_drive(int number);

  // Reads <importexport of the selected drive>/<base_name>.xml; on success it replaces the
  // recorded patch, unless `keep` is false (a console that answers but patches nothing).
  ImportResult import(const std::string& base_name, bool keep = true);
  // The patch the console holds: of the last successful import, or the --patch file.
  std::vector<PatchedFixture> patched() const;
  // The patched fixtures whose fixture ID is one of `ids` (rising), in patch order.
  std::vector<PatchedFixture> patched_with_ids(const std::vector<std::int64_t>& ids) const;

 private:
  void write_patch_locked() const;
  void write_groups_locked() const;
  void write_connections_locked() const;

  const Options& options_;
  const std::vector<FixtureType> library_;
  std::vector<Drive> drives_;
  std::filesystem::path state_dir_;

  mutable std::mutex mutex_;
  std::map<int, Group> groups_;
  std::vector<PatchedFixture> patched_;
  int imports_ = 0;
  int selected_drive_ = 1;
  int opened_ = 0;
  int open_now_ = 0;
  std::uint64_t patch_version_ = 0;  // counts the changes of patched_
  std::size_t grouped_fixtures_ = 0;

  // Held while a listing is built, so that connections asking at once wait for one build.
  std::mutex listing_mutex_;
  std::shared_ptr<const std::string> listing_;
  std::uint64_t listing_version_ = 0;

  std::mutex log_mutex_;
  std::ofstream log_;
};

}  // namespace plexaro::console_sim
