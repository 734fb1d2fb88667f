// Runs against a scripted loopback console that misbehaves: what reaches the log and the
// window's fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/console.h"
#include "console/loopback_server.h"
#include "runs/console_patch.h"
#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

using console::testing::answering_console;
using console::testing::LoopbackServer;
using console::testing::Peer;
using ::testing::HasSubstr;
using ::testing::Not;

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

// The console echoes the login line after the login read, whole or cut across two replies: the
// import run logs its replies, and none of them may show the password or a piece of it.
TEST(HostileConsoleRun, TheImportLogShowsNoPasswordWhateverTheEchoTiming) {
  const std::string login = "Login administrator s3cret";
  const struct {
    const char* what;
    std::map<std::string, std::string> replies;
  } cases[] = {
      {"whole, in the first logged reply", {{"CD EditSetup", login + "\r\n[Edit Setup]>"}}},
      {"cut between the login reply and the first logged one",
       {{login, "Login administrator s3"}, {"CD EditSetup", "cret\r\n[Edit Setup]>"}}},
      {"cut between two logged replies",
       {{"CD EditSetup", "[Edit Setup]>Login administrator s3c"},
        {"SelectDrive 1", "ret\r\n[Edit Setup]>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    LoopbackServer server(answering_console("", c.replies));
    ScriptedHost host;
    host.working_data().set_records(rig_records());
    host.working_data().set_type_matches({{"Spot", kZetaSpotStandard}, {"Wash", kZetaWash}});
    FieldSnapshot snapshot = console_snapshot(server.port());
    snapshot.password = "s3cret";
    snapshot.importexport_dir = dir.file("importexport");
    import_worker(host, snapshot);
    // This console lists nothing back, so nothing is confirmed.
    EXPECT_EQ(host.status(), "⚠ Import 未確認");
    const std::string log = joined(host.log());
    for (std::size_t at = 0; at + 3 <= 6; ++at) {
      EXPECT_THAT(log, Not(HasSubstr(std::string("s3cret").substr(at, 3)))) << log;
    }
    EXPECT_THAT(log, HasSubstr("[Edit Setup]>"));
  }
}

// The console's own patch for the check, cut off halfway through its fixture table: compared
// as it stood, the rest of the console's fixtures would look free.
TEST(HostileConsoleRun, AConsolePatchCutOffIsAFailureNotAShorterPatch) {
  LoopbackServer server([](Peer& peer) {
    while (const auto line = peer.read_line()) {
      if (*line == "List Fixture") {
        peer.send(
            "            Name        FixId  ChaId  FixtureType             Patch\r\n"
            "Fixture 101 ZSpot575 1  101           3 Zeta Spot 575 Std     1.001\r\n"
            "Fixture 102 ZSp");
        peer.close();
        return;
      }
    }
  });
  try {
    fetch_console_patch("127.0.0.1", server.port(), "administrator", "admin", 0.02);
    ADD_FAILURE() << "the cut listing went unnoticed";
  } catch (const console::ConsoleReplyError& e) {
    EXPECT_STREQ(e.what(), console::kReplyCutShortMessage);
  }
}

TEST(HostileConsoleRun, ADrivePathWithANulFailsDetectionAndLeavesTheField) {
  LoopbackServer server(answering_console(
      "", {{"SelectDrive",
            "1 name='Internal' path='" + std::string("C:/Console\0Data/shows", 21) + "'\r\n"}}));
  ScriptedHost host;
  auto_detect_dir_worker(host, console_snapshot(server.port()));
  EXPECT_EQ(host.status(), "⚠ 検出失敗");
  EXPECT_THAT(host.log(),
              ::testing::ElementsAre("", "⚠ MA2が返したドライブのパスに制御文字が含まれています。",
                                     "手動で importexport フォルダを指定してください。"));
  EXPECT_FALSE(host.importexport_dir().has_value());
}

TEST(HostileConsoleRun, ANetworkShareOrARelativeDriveFailsDetectionAndLeavesTheField) {
  for (const std::string path :
       {"//198.51.100.7/share/shows", "\\\\198.51.100.7\\share\\shows", "../../../../etc/shows"}) {
    SCOPED_TRACE(path);
    LoopbackServer server(
        answering_console("", {{"SelectDrive", "1 name='Internal' path='" + path + "'\r\n"}}));
    ScriptedHost host;
    auto_detect_dir_worker(host, console_snapshot(server.port()));
    EXPECT_EQ(host.status(), "⚠ 検出失敗");
    EXPECT_THAT(host.log(),
                ::testing::ElementsAre(
                    "", "⚠ MA2が返したドライブのパスがこのPCのフォルダの絶対パスではありません。",
                    "手動で importexport フォルダを指定してください。"));
    EXPECT_FALSE(host.importexport_dir().has_value());
  }
}

}  // namespace
}  // namespace plexaro::runs::testing
