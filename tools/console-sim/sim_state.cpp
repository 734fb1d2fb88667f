/*
 * Holds what all connections share: the patch, the groups, the selected drive and the connection
 * counts, and mirrors patch, groups and counts into JSON files under the drive folder. Methods
 * that change mirrored state do so under mutex_ and rewrite the matching file before releasing it,
 * so the files follow the order of the changes. The log and the cached fixture type listing have
 * mutexes of their own, which keeps slow work there from holding up the rest. Getters return
 * copies, so callers can use them without a lock.
 */
#include "sim_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"

namespace plexaro::console_sim {

namespace {

// Writes next to the target and then swaps the new file in, so that a failed write leaves the
// previous file in place. Both kinds of failure are thrown.
void write_whole(const std::filesystem::path& file, const nlohmann::ordered_json& value) {
  auto aside = file;
  aside += ".new";
  {
    // The inner block closes the stream before the file is moved into place.
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    // With the replace handler, a name that is not valid UTF-8 gets replacement characters; the
    // default handler would throw.
    out << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if (!out) throw std::runtime_error("cannot write " + platform::utf8_from_path(aside));
  }
  // A test reading the state file at this moment must not end the simulator.
  if (const auto ec = platform::replace_file(aside, file)) {
    throw std::runtime_error("cannot replace " + platform::utf8_from_path(file) + ": " +
                             ec.message());
  }
}

}  // namespace

// Prepares the folders, loads the optional starting patch and writes all three state files, so
// they exist before the first connection. A starting patch that is refused, or a log that cannot
// be opened, ends construction with an exception.
SimState::SimState(const Options& options, std::vector<FixtureType> library)
    : options_(options), library_(std::move(library)) {
  const auto& drive = options_.drive;
  std::filesystem::create_directories(drive / "shows");
  std::filesystem::create_directories(drive / "importexport");
  state_dir_ = drive / "sim-state";
  std::filesystem::create_directories(state_dir_);
  // A drive's number is its position plus one; select_drive and import rely on this. Only the
  // folders of drive 1 are created here.
  drives_ = {
      {1, "Internal", drive / "shows", drive / "importexport"},
      {2, "USB 1", drive / "usb1" / "shows", drive / "usb1" / "importexport"},
      {3, "Network", drive / "network" / "shows", drive / "network" / "importexport"},
  };
  // These groups start without fixtures. If a number occurs twice, the later entry wins.
  for (const auto& g : options_.groups) groups_[g.number] = Group{g.number, g.name, {}};
  if (!options_.patch.empty()) {
    ImportResult start = import_patch_file(options_.patch, [this](std::int64_t no) {
      return std::any_of(library_.begin(), library_.end(),
                         [no](const FixtureType& t) { return t.no == no; });
    });
    if (!start.ok) throw std::runtime_error(options_.patch.string() + ": " + start.reason);
    patched_ = std::move(start.fixtures);
  }
  if (!options_.log.empty()) {
    if (options_.log.has_parent_path())
      std::filesystem::create_directories(options_.log.parent_path());
    // Opened for appending, so lines already in the log stay.
    log_.open(options_.log, std::ios::binary | std::ios::app);
    if (!log_)
      throw std::runtime_error("cannot open the log " + platform::utf8_from_path(options_.log));
  }
  // The write functions ending in _locked expect the caller to hold mutex_.
  std::lock_guard lock(mutex_);
  write_patch_locked();
  write_groups_locked();
  write_connections_locked();
}

void SimState::log_received(const std::string& line) {
  std::lock_guard lock(log_mutex_);
  if (!log_.is_open()) return;
  log_ << line << '\n';
  // Flushed line by line, so that a reader of the log sees each command as soon as it has been
  // received.
  log_.flush();
}

void SimState::connection_opened() {
  std::lock_guard lock(mutex_);
  ++opened_;
  ++open_now_;
  write_connections_locked();
}

void SimState::connection_closed() {
  std::lock_guard lock(mutex_);
  --open_now_;
  write_connections_locked();
}

// Counts the patched fixtures of each type. Types without a fixture have no entry.
std::map<std::int64_t, int> SimState::instances() const {
  std::lock_guard lock(mutex_);
  std::map<std::int64_t, int> counts;
  for (const auto& f : patched_) ++counts[f.type_no];
  return counts;
}

std::vector<Group> SimState::groups() const {
  std::lock_guard lock(mutex_);
  std::vector<Group> out;
  for (const auto& [number, group] : groups_) out.push_back(group);
  return out;
}

std::shared_ptr<const std::string> SimState::fixture_type_listing(
    const std::function<std::string()>& build) {
  // Held during the build, so that connections asking at the same time wait for one listing
  // instead of each making their own.
  std::lock_guard building(listing_mutex_);
  std::uint64_t version = 0;
  {
    std::lock_guard lock(mutex_);
    // Read before the build, and mutex_ is released again so that build can call methods that take
    // it, such as instances(). If an import lands during the build, the listing is stored under
    // the older version and the next call makes it anew.
    version = patch_version_;
  }
  if (!listing_ || listing_version_ != version) {
    // The old listing goes before the new one is made; a connection still sending it keeps
    // its own reference.
    listing_.reset();
    listing_ = std::make_shared<const std::string>(build());
    listing_version_ = version;
  }
  return listing_;
}

bool SimState::store_group(int number, const std::string& name,
                           std::vector<std::int64_t> fixture_ids) {
  std::lock_guard lock(mutex_);
  const auto old = groups_.find(number);
  // Storing over an existing group first gives back its share of the limit. With 100 fixtures held
  // in total, replacing a group of 30 by one of 50 gives 100 - 30 + 50 = 120. A refusal leaves the
  // old group untouched.
  const std::size_t replaced = old == groups_.end() ? 0 : old->second.fixture_ids.size();
  if (grouped_fixtures_ - replaced + fixture_ids.size() > kMaxGroupedFixtures) return false;
  grouped_fixtures_ = grouped_fixtures_ - replaced + fixture_ids.size();
  groups_[number] = Group{number, name, std::move(fixture_ids)};
  write_groups_locked();
  return true;
}

int SimState::selected_drive() const {
  std::lock_guard lock(mutex_);
  return selected_drive_;
}

bool SimState::select_drive(int number) {
  std::lock_guard lock(mutex_);
  // Only 1 up to the number of drives is accepted, which keeps the index in import valid.
  if (number < 1 || number > static_cast<int>(drives_.size())) return false;
  selected_drive_ = number;
  return true;
}

ImportResult SimState::import(const std::string& base_name, bool keep) {
  std::filesystem::path folder;
  {
    std::lock_guard lock(mutex_);
    // The folder is copied under the lock, and the file is then read without it, so a large import
    // does not block other connections.
    folder = drives_[static_cast<std::size_t>(selected_drive_ - 1)].importexport;
  }
  auto exists = [this](std::int64_t no) {
    return std::any_of(library_.begin(), library_.end(),
                       [no](const FixtureType& t) { return t.no == no; });
  };
  ImportResult result = import_patch_file(folder / (base_name + ".xml"), exists);
  // Without keep the file is only read and checked. A refused file leaves the current patch as it
  // was.
  if (result.ok && keep) {
    std::lock_guard lock(mutex_);
    patched_ = result.fixtures;
    // Makes the cached fixture type listing stale, so that its next request rebuilds it.
    ++patch_version_;
    ++imports_;
    write_patch_locked();
  }
  return result;
}

std::vector<PatchedFixture> SimState::patched() const {
  std::lock_guard lock(mutex_);
  return patched_;
}

std::vector<PatchedFixture> SimState::patched_with_ids(const std::vector<std::int64_t>& ids) const {
  std::lock_guard lock(mutex_);
  std::vector<PatchedFixture> listed;
  for (const auto& fixture : patched_) {
    // The ids must be sorted in ascending order for the binary search. The result follows the
    // order of the patch, not that of the ids, and ids that are not patched are passed over.
    if (std::binary_search(ids.begin(), ids.end(), fixture.fixture_id)) listed.push_back(fixture);
  }
  return listed;
}

void SimState::write_patch_locked() const {
  nlohmann::ordered_json fixtures = nlohmann::ordered_json::array();
  for (const auto& f : patched_) {
    fixtures.push_back({{"layer_index", f.layer_index},
                        {"layer_name", f.layer_name},
                        {"index", f.index},
                        {"fixture_id", f.fixture_id},
                        {"name", f.name},
                        {"type_no", f.type_no},
                        {"type_name", f.type_name},
                        {"address", f.address},
                        {"channels", f.channels}});
  }
  // The import count covers only imports that were kept; the starting patch does not raise it.
  write_whole(state_dir_ / "patched.json", {{"imports", imports_}, {"fixtures", fixtures}});
}

void SimState::write_groups_locked() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& [number, g] : groups_) {
    out.push_back({{"number", number}, {"name", g.name}, {"fixtures", g.fixture_ids}});
  }
  write_whole(state_dir_ / "groups.json", out);
}

void SimState::write_connections_locked() const {
  write_whole(state_dir_ / "connections.json", {{"opened", opened_}, {"open_now", open_now_}});
}

}  // namespace plexaro::console_sim
