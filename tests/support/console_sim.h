// The console simulator as a test sees it: one running plexaro-console-sim process on 127.0.0.1
// with its own fresh drive folder, and readers for what it received and recorded.
//
// Thread rules: a ConsoleSim is owned by one test; its const readers only read files that the
// simulator writes, so they may be called from any thread while the simulator runs.
//
// Timing: every delay of the simulator (its own and those of the faults, e.g. "late:4") is
// multiplied by Options::time_scale, so a test writes console seconds and runs them at the
// same scale it gives the connection under test.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace plexaro::test_support {

// One fixture that the simulator patched from an imported patch file.
struct PatchedFixture {
  int layer_index = 0;          // the Layer's index attribute
  std::string layer_name;       // the Layer's name attribute
  int index = 0;                // the Fixture's index attribute
  std::int64_t fixture_id = 0;  // the Fixture's fixture_id attribute
  std::string name;             // the Fixture's name attribute (entities resolved)
  std::int64_t type_no = 0;     // <No> inside <FixtureType>
  std::string type_name;        // the FixtureType's name attribute
  std::int64_t address = 0;     // <Address>, the absolute DMX address
  int channels = 0;             // count of <Channel> elements

  bool operator==(const PatchedFixture&) const = default;
};

// One group in the simulator's group table.
struct StoredGroup {
  int number = 0;
  std::string name;
  std::vector<std::int64_t> fixture_ids;  // the stored selection, rising and without repeats

  bool operator==(const StoredGroup&) const = default;
};

struct ConsoleSimOptions {
  // Each entry is the value of one --fault option: "silent", "late:4", "late:4:SelectDrive",
  // "split:3:0.2", "split-utf8", "telnet", "close-mid-reply:List", "reset:greeting",
  // "refuse-login", "flood:List FixtureType:200000", "import-error", "store-refused".
  std::vector<std::string> faults;
  double time_scale = 0.02;
  std::string library;  // a library file; empty: tools/console-sim/libraries/sample.txt
  std::string user = "administrator";
  std::string password = "admin";
  // Groups that exist before the first connection: number -> name (no fixtures).
  std::map<int, std::string> initial_groups;
  // Further raw command-line arguments for the simulator.
  std::vector<std::string> extra_args;
  // Chainable setters: GCC 12 warns (-Wmissing-field-initializers) on designated initializers
  // that leave members out, so write ConsoleSim::Options{}.with_faults({"silent"}).
  ConsoleSimOptions with_faults(std::vector<std::string> f) const {
    auto o = *this;
    o.faults = std::move(f);
    return o;
  }
  ConsoleSimOptions with_time_scale(double x) const {
    auto o = *this;
    o.time_scale = x;
    return o;
  }
  ConsoleSimOptions with_library(std::string file) const {
    auto o = *this;
    o.library = std::move(file);
    return o;
  }
  ConsoleSimOptions with_login(std::string u, std::string pw) const {
    auto o = *this;
    o.user = std::move(u);
    o.password = std::move(pw);
    return o;
  }
  ConsoleSimOptions with_groups(std::map<int, std::string> g) const {
    auto o = *this;
    o.initial_groups = std::move(g);
    return o;
  }
};

class ConsoleSim {
 public:
  using Options = ConsoleSimOptions;

  // Starts the simulator and waits (up to 10 s) for its port line; throws std::runtime_error
  // when it does not start.
  ConsoleSim() : ConsoleSim(Options{}) {}
  explicit ConsoleSim(Options options);
  ~ConsoleSim();  // stops the simulator and removes its drive folder
  ConsoleSim(const ConsoleSim&) = delete;
  ConsoleSim& operator=(const ConsoleSim&) = delete;

  std::uint16_t port() const { return port_; }
  std::string host() const { return "127.0.0.1"; }
  // The drive folder: shows/, importexport/ and sim-state/ live in it.
  std::filesystem::path drive() const { return drive_; }
  // Where the console reads generated_patch.xml from: drive()/importexport.
  std::filesystem::path importexport_dir() const { return drive_ / "importexport"; }

  // Every line received so far, all connections, in arrival order, without its line end;
  // the password of a Login line reads ***.
  std::vector<std::string> received_lines() const;
  int connections_opened() const;
  int connections_open_now() const;
  // Polls until no connection is open (the simulator notices a client's close a moment after
  // it happens). Returns false when the timeout passes first.
  bool wait_until_no_connections(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // The fixtures of the most recent successful Import (an Import replaces the whole record).
  std::vector<PatchedFixture> patched_fixtures() const;
  // How many Import commands succeeded.
  int successful_imports() const;
  // The group table, by rising number.
  std::vector<StoredGroup> groups() const;

  // The simulator process's peak resident memory so far (Linux; nullopt elsewhere).
  std::optional<std::uint64_t> peak_memory_bytes() const;

  // Stops the simulator (closes its standard input and asks it to end, forced after 5 s).
  // Idempotent; the destructor calls it.
  void stop();
  bool running() const { return process_.process != -1; }

 private:
  Options options_;
  TempDir folder_{"plexaro-sim"};  // holds the drive; removed after the simulator stopped
  std::filesystem::path drive_;
  std::uint16_t port_ = 0;
  detail::SimProcess process_;
};

// A loopback port on which nothing listens (bound once and released), for "console not
// running" tests: a connect to 127.0.0.1 on it is refused.
std::uint16_t unused_port();

// The built simulator executable and the sample library, for tests that start it themselves.
std::filesystem::path console_sim_executable();
std::filesystem::path sample_library();

}  // namespace plexaro::test_support
