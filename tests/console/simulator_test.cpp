// The conversations against the console simulator: its real listings, its drive table, and
// the ways it misbehaves (silence, late answers, split characters, Telnet bytes, broken
// connections).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "entry_printer.h"
#include "support/console_sim.h"

namespace plexaro::console {
namespace {

using test_support::ConsoleSim;

constexpr double kScale = 0.02;

ConsoleSim::Options with_faults(std::vector<std::string> faults, double scale = kScale) {
  ConsoleSim::Options options;
  options.faults = std::move(faults);
  options.time_scale = scale;
  return options;
}

std::vector<FixtureTypeEntry> fixture_types(const ConsoleSim& sim, double scale = kScale) {
  return fetch_ma_fixturetypes(sim.host(), sim.port(), "administrator", "admin", scale);
}

std::string expected_importexport(const ConsoleSim& sim) {
  std::string folder = (sim.drive() / "importexport").generic_string();
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder;
}

TEST(Simulator, FixtureTypeListing) {
  ConsoleSim sim;
  const auto entries = fixture_types(sim);
  ASSERT_EQ(entries.size(), 38U);
  // Blank cells stay blank: Dimmer has no mode, Nova Beam 7R no short manufacturer name.
  EXPECT_EQ(entries[0], (FixtureTypeEntry{1, "Dimmer", "Dim", "Generic", "1", ""}));
  EXPECT_EQ(entries[15],
            (FixtureTypeEntry{16, "Nova Beam 7R", "NBeam", "Nova Stage", "16", "Standard"}));
  EXPECT_EQ(entries[21], (FixtureTypeEntry{22, "Hazer Pro", "Haze", "", "2", "Standard"}));
  EXPECT_EQ(entries[30],
            (FixtureTypeEntry{31, "LEDパーライト", "LEDパー", "光学機器", "8", "8ch"}));
  EXPECT_TRUE(sim.wait_until_no_connections());
  EXPECT_EQ(sim.received_lines(),
            (std::vector<std::string>{"Login administrator ***", "List FixtureType"}));
}

// Without a title line the listing is split at two blanks, and a blank cell moves the later
// columns one to the left.
TEST(Simulator, FixtureTypeListingInTheEarlierLayout) {
  auto options = with_faults({});
  options.extra_args = {"--layout", "two-blank"};
  ConsoleSim sim(options);
  const auto entries = fixture_types(sim);
  ASSERT_EQ(entries.size(), 38U);
  // Dimmer has no mode: its blank column vanishes and the "Used" column moves into Mode.
  EXPECT_EQ(entries[0], (FixtureTypeEntry{1, "Dimmer", "Dim", "Generic", "1", "No"}));
  EXPECT_EQ(entries[2],
            (FixtureTypeEntry{3, "Zeta Spot", "ZSpot", "Zeta Lighting", "16", "Standard"}));
  EXPECT_EQ(entries[15], (FixtureTypeEntry{16, "Nova Beam 7R", "NBeam", "Nova Stage", "0", "No"}));
  EXPECT_EQ(entries[30],
            (FixtureTypeEntry{31, "LEDパーライト", "LEDパー", "光学機器", "8", "8ch"}));
}

TEST(Simulator, GroupListing) {
  auto options = with_faults({});
  options.initial_groups = {{3, "Front"}, {12, "Back Truss"}, {801, "全体"}};
  ConsoleSim sim(options);
  EXPECT_EQ(fetch_used_group_numbers(sim.host(), sim.port(), "administrator", "admin", kScale),
            (std::set<std::int64_t>{3, 12, 801}));
  EXPECT_TRUE(sim.wait_until_no_connections());
  EXPECT_EQ(sim.received_lines(),
            (std::vector<std::string>{"Login administrator ***", "List Group"}));
}

TEST(Simulator, ImportFolderDetection) {
  ConsoleSim sim;
  EXPECT_EQ(fetch_importexport_dir(sim.host(), sim.port(), "administrator", "admin", kScale),
            expected_importexport(sim));
  EXPECT_TRUE(sim.wait_until_no_connections());
  EXPECT_EQ(sim.received_lines(),
            (std::vector<std::string>{"Login administrator ***", "CD EditSetup", "SelectDrive",
                                      "CD Root"}));
}

// Characters cut between packets and Telnet negotiation bytes leave the listing as it was.
TEST(Simulator, SplitCharactersAndTelnetBytesDoNotChangeTheListing) {
  ConsoleSim clean;
  const auto expected = fixture_types(clean);
  for (const auto& fault : {"split-utf8", "telnet", "split:4:0.5"}) {
    SCOPED_TRACE(fault);
    ConsoleSim sim(with_faults({fault}));
    EXPECT_EQ(fixture_types(sim), expected);
  }
}

TEST(Simulator, SilentConsoleGivesNoListingAndNoDrive) {
  ConsoleSim sim(with_faults({"silent"}));
  // Silence is no console without types.
  try {
    fixture_types(sim);
    FAIL() << "a silent console listed its types";
  } catch (const ListingUnreadableError& e) {
    EXPECT_STREQ(e.what(), kListingUnreadableMessage);
  }
  try {
    fetch_importexport_dir(sim.host(), sim.port(), "administrator", "admin", kScale);
    FAIL() << "a silent console named a drive";
  } catch (const MA2ConnectionError& e) {
    EXPECT_STREQ(e.what(), kNoInternalDriveMessage);
  }
}

// The drive list is caught while it comes within SelectDrive's pause and wait (3 s); later
// than that it is awaited up to its prompt, and missed only on a console that prints none.
TEST(Simulator, LateDriveList) {
  constexpr double scale = 0.1;
  for (const bool prompt : {true, false}) {
    SCOPED_TRACE(prompt ? "prompt" : "no prompt");
    auto options = with_faults({"late:1.5:SelectDrive"}, scale);
    options.extra_args = {"--prompt", prompt ? "console" : "none"};
    ConsoleSim sim(options);
    EXPECT_EQ(fetch_importexport_dir(sim.host(), sim.port(), "administrator", "admin", scale),
              expected_importexport(sim));
  }
  {
    auto options = with_faults({"late:4:SelectDrive"}, scale);
    options.extra_args = {"--prompt", "console"};
    ConsoleSim sim(options);
    EXPECT_EQ(fetch_importexport_dir(sim.host(), sim.port(), "administrator", "admin", scale),
              expected_importexport(sim));
  }
  {
    auto options = with_faults({"late:4:SelectDrive"}, scale);
    options.extra_args = {"--prompt", "none"};
    ConsoleSim sim(options);
    EXPECT_THROW(fetch_importexport_dir(sim.host(), sim.port(), "administrator", "admin", scale),
                 MA2ConnectionError);
  }
}

TEST(Simulator, BrokenConnectionIsASocketErrorAndLeavesNothingOpen) {
  for (const auto& fault : {"reset:greeting", "reset:login", "reset:List"}) {
    SCOPED_TRACE(fault);
    ConsoleSim sim(with_faults({fault}));
    try {
      fixture_types(sim);
      ADD_FAILURE() << "the reset went unnoticed";
    } catch (const MA2ConnectionError&) {
      ADD_FAILURE() << "a broken connection is no connection failure";
    } catch (const std::system_error& e) {
      EXPECT_STRNE(e.what(), "");
    }
    EXPECT_TRUE(sim.wait_until_no_connections());
  }
}

// A console that closes in the middle of its listing or drive list: no shorter list, a failure.
TEST(Simulator, CloseMidReplyFailsListingAndDetection) {
  for (const auto& fault : {"close-mid-reply:List", "close-mid-reply:SelectDrive"}) {
    SCOPED_TRACE(fault);
    ConsoleSim sim(with_faults({fault}));
    try {
      if (std::string(fault).ends_with("List")) {
        fixture_types(sim);
      } else {
        fetch_importexport_dir(sim.host(), sim.port(), "administrator", "admin", kScale);
      }
      ADD_FAILURE() << "the cut reply went unnoticed";
    } catch (const ConsoleReplyError& e) {
      EXPECT_STREQ(e.what(), kReplyCutShortMessage);
    }
    EXPECT_TRUE(sim.wait_until_no_connections());
  }
}

TEST(Simulator, LargeReplyIsReadWhole) {
  // A slower scale than the other tests: the flood must start within the quiet wait even on a
  // loaded machine or under a sanitizer.
  constexpr double kFloodScale = 0.25;
  ConsoleSim sim(with_faults({"flood:List Group:300000"}, kFloodScale));
  auto conn = ma2_connect_and_login(sim.host(), sim.port(), "administrator", "admin", kFloodScale);
  send_line(conn, "List Group");
  pause(conn, pacing::kList.pause);
  const std::string reply = recv_all(conn, pacing::kList.wait);
  EXPECT_GE(reply.size(), 300000U);
}

TEST(Simulator, UnreachableConsole) {
  try {
    fetch_used_group_numbers("127.0.0.1", test_support::unused_port(), "u", "p", kScale);
    FAIL() << "reached a console that is not running";
  } catch (const MA2ConnectionError& e) {
    EXPECT_STREQ(e.what(), kConnectFailedMessage);
  }
}

}  // namespace
}  // namespace plexaro::console
