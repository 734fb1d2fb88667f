// The three read conversations against a scripted loopback console: the exact command lines in
// their order, which reply each result comes from, and the connection closed at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "entry_printer.h"
#include "loopback_server.h"

namespace plexaro::console {
namespace {

using testing::answering_console;
using testing::LoopbackServer;
using testing::Peer;

constexpr double kScale = 0.02;

// Greeting and login reply carry lines that the parsers would count: they must be read away
// before the command, so none of them reaches a result.
const std::string kGreeting =
    "Welcome\r\nFixtureType 99  99  Ghost\r\nGroup 1 99 Ghost\r\nname='Internal' path='X:/'\r\n";
const std::map<std::string, std::string> kReplies = {
    {"Login admin pw", "Logged in as admin\r\nFixtureType 98  98  Ghost\r\n"},
    {"List FixtureType",
     "List FixtureType\r\n"
     "FixtureType 12  12  Spot Alpha  SpA  Maker One  MkO  16  0  Mode 1  Yes\r\n"
     "FixtureType 3  3  Dimmer  Dim  Generic  Gen  1  2  Mode 0  Yes\r\n[Channel]>"},
    {"List Group", "Group 1 4 Front \r\nGroup 2 7 Back \r\nGroup 3 7 Dup \r\n[Channel]>"},
    {"CD EditSetup", "[EditSetup]>"},
    {"SelectDrive",
     "1 name='USB' path='E:/'\r\n2 name='Internal'\r\n   path='C:/ConsoleData/shows'\r\n"},
    {"CD Root", "[Channel]>"},
};

TEST(Conversations, FixtureTypeListing) {
  LoopbackServer server(answering_console(kGreeting, kReplies));
  const auto entries = fetch_ma_fixturetypes("127.0.0.1", server.port(), "admin", "pw", kScale);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0], (FixtureTypeEntry{12, "Spot Alpha", "SpA", "Maker One", "16", "Mode 1"}));
  EXPECT_EQ(entries[1], (FixtureTypeEntry{3, "Dimmer", "Dim", "Generic", "1", "Mode 0"}));
  // lines() returns once the server saw the end of the stream: the connection was closed.
  EXPECT_EQ(server.lines(), (std::vector<std::string>{"Login admin pw", "List FixtureType"}));
}

TEST(Conversations, GroupListing) {
  LoopbackServer server(answering_console(kGreeting, kReplies));
  EXPECT_EQ(fetch_used_group_numbers("127.0.0.1", server.port(), "admin", "pw", kScale),
            (std::set<std::int64_t>{4, 7}));
  EXPECT_EQ(server.lines(), (std::vector<std::string>{"Login admin pw", "List Group"}));
}

TEST(Conversations, ImportFolderDetection) {
  LoopbackServer server(answering_console(kGreeting, kReplies));
  EXPECT_EQ(fetch_importexport_dir("127.0.0.1", server.port(), "admin", "pw", kScale),
            "C:\\ConsoleData\\importexport");
  EXPECT_EQ(server.lines(),
            (std::vector<std::string>{"Login admin pw", "CD EditSetup", "SelectDrive", "CD Root"}));
}

TEST(Conversations, DetectionWithoutInternalDriveStillReturnsToRoot) {
  auto replies = kReplies;
  replies["SelectDrive"] = "1 name='USB' path='E:/'\r\n2 name='Internal' path=''\r\n";
  LoopbackServer server(answering_console(kGreeting, replies));
  try {
    fetch_importexport_dir("127.0.0.1", server.port(), "admin", "pw", kScale);
    FAIL() << "no Internal drive was listed";
  } catch (const MA2ConnectionError& e) {
    EXPECT_STREQ(e.what(), kNoInternalDriveMessage);
  }
  EXPECT_EQ(server.lines().back(), "CD Root");
}

// The drive list comes long after SelectDrive's pause and wait: it falls into the discarded
// read of CD Root or after the close, and detection fails.
TEST(Conversations, LateDriveListIsMissed) {
  LoopbackServer server([](Peer& peer) {
    while (const auto line = peer.read_line()) {
      if (*line == "SelectDrive") {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        peer.send("name='Internal' path='C:/late/shows'\r\n");
      }
    }
  });
  EXPECT_THROW(fetch_importexport_dir("127.0.0.1", server.port(), "admin", "pw", kScale),
               MA2ConnectionError);
}

TEST(Conversations, BrokenConnectionPassesThrough) {
  using Fetch = std::function<void(std::uint16_t)>;
  const Fetch fetches[] = {
      [](std::uint16_t port) { fetch_ma_fixturetypes("127.0.0.1", port, "u", "p", kScale); },
      [](std::uint16_t port) { fetch_used_group_numbers("127.0.0.1", port, "u", "p", kScale); },
      [](std::uint16_t port) { fetch_importexport_dir("127.0.0.1", port, "u", "p", kScale); },
  };
  for (const auto& fetch : fetches) {
    LoopbackServer server([](Peer& peer) {
      peer.read_line();  // the login
      peer.read_line();  // the first command
      peer.reset();
    });
    EXPECT_THROW(fetch(server.port()), std::system_error);
  }
}

}  // namespace
}  // namespace plexaro::console
