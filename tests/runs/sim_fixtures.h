// What the run tests against the console simulator share: a fixture-type library of their own,
// snapshots aimed at a simulator, and working data set up as a finished load leaves it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runs/run_host.h"
#include "support/console_sim.h"
#include "workbooks.h"

namespace plexaro::runs::testing {

using test_support::ConsoleSim;

// The console's fixture types, in listing order.
inline constexpr const char* kLibrary =
    "3|Zeta Spot|ZS|Acme|AC|16|Standard\n"
    "4|Zeta Spot|ZS|Acme|AC|24|Extended\n"
    "5|Zeta Wash|ZW|Acme|AC|12|Basic\n"
    "6|LED Par 64|LP64|Generic|GEN|4|RGBW\n";

inline const console::FixtureTypeEntry kZetaSpotStandard{3,      "Zeta Spot", "ZS",
                                                         "Acme", "16",        "Standard"};
inline const console::FixtureTypeEntry kZetaWash{5, "Zeta Wash", "ZW", "Acme", "12", "Basic"};
inline const console::FixtureTypeEntry kZetaWashExtended{7,      "Zeta Wash", "ZW",
                                                         "Acme", "18",        "Extended"};

// A simulator with the given library text and faults; the library file lives in dir.
inline ConsoleSim::Options sim_options(const TempDir& dir, const std::string& library = kLibrary,
                                       std::vector<std::string> faults = {}) {
  const std::string file = dir.file("library.txt");
  std::ofstream(file, std::ios::binary) << library;
  ConsoleSim::Options options;
  options.library = file;
  options.faults = std::move(faults);
  return options;
}

inline FieldSnapshot console_snapshot(std::uint16_t port) {
  FieldSnapshot s;
  s.host = "127.0.0.1";
  s.port = port_field(std::to_string(port));
  s.username = "administrator";
  s.password = "admin";
  return s;
}

inline addresslist::AddressRecord fixture(const std::string& type, std::int64_t channels,
                                          std::int64_t id, std::int64_t universe,
                                          std::int64_t address, const std::string& position) {
  return {type + " " + std::to_string(id), type, channels, id, universe, address, position};
}

// Spot at two positions, Wash without one: the plan is Spot, Spot - FOH, Spot - Back, Wash.
inline std::vector<addresslist::AddressRecord> rig_records() {
  return {fixture("Spot", 16, 1, 1, 1, "FOH"), fixture("Spot", 16, 2, 1, 17, "FOH"),
          fixture("Spot", 16, 3, 1, 33, "Back"), fixture("Wash", 12, 101, 2, 1, ""),
          fixture("Wash", 12, 102, 2, 13, "")};
}

inline const std::vector<std::string> kConnectFailedLines = {
    "",
    "⚠ MA2onPCに接続できません。以下を確認してください:",
    "・MA2onPCが起動しているか",
    "・Setup > Console > Global Settings > Telnet が 'Login Enabled' になっているか",
    "・IPアドレス/ポート番号が正しいか(画面上部の接続設定)",
};

inline std::vector<std::string> lines_starting(const std::vector<std::string>& lines,
                                               const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

}  // namespace plexaro::runs::testing
