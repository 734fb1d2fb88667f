// The detect run against the console simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(DetectRun, FillsTheFolderFieldWithTheDerivedFolder) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  ScriptedHost host;
  // The host runs posted calls at once on the calling thread, so the field, log and busy calls can
  // be read as soon as the worker returns.
  auto_detect_dir_worker(host, console_snapshot(sim.port()));

  // The simulator's internal drive is drive()/shows; the folder is given the console's way.
  std::string folder = sim.importexport_dir().generic_string();
  for (char& ch : folder) {
    if (ch == '/') ch = '\\';
  }
  EXPECT_EQ(host.importexport_dir(), folder);
  EXPECT_THAT(host.log(), ElementsAre("", "importexportフォルダを自動検出しました: " + folder));
  EXPECT_THAT(host.busy_calls(),
              ElementsAre("on:⏳ MA2からimportexportフォルダを検出中...", "off:✅ 自動検出 完了"));
  // Detection sends SelectDrive without a number, while the import run sends "SelectDrive 1".
  EXPECT_THAT(sim.received_lines(),
              ElementsAre("Login administrator ***", "CD EditSetup", "SelectDrive", "CD Root"));
}

TEST(DetectRun, FailuresLeaveTheFieldAlone) {
  std::vector<std::string> stopped(kConnectFailedLines);
  const struct {
    const char* port;
    std::vector<std::string> log;
    const char* status;
  } cases[] = {
      {"", stopped, "⚠ 検出失敗"},  // port filled in below: nothing listens there
      {"3万", {"エラー: ポート番号が整数ではありません: '3万'"}, "⚠ エラー発生"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ScriptedHost host;
    FieldSnapshot snapshot = console_snapshot(test_support::unused_port());
    // An empty port text keeps the unused port; "3万" replaces it and fails as a number, although
    // it starts with a digit.
    if (*c.port != '\0') snapshot.port = port_field(c.port);
    auto_detect_dir_worker(host, snapshot);
    // The whole log is compared, so the bad port must give its error line alone, without the empty
    // line that opens a successful run.
    EXPECT_THAT(host.log(), ElementsAreArray(c.log));
    EXPECT_EQ(host.status(), c.status);
    EXPECT_FALSE(host.busy());
    // An unset optional tells an untouched field from one set to empty text.
    EXPECT_FALSE(host.importexport_dir().has_value());
  }
}

}  // namespace
}  // namespace plexaro::runs::testing
