// The group creation run against the console simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// Keeps the order in which the simulator returns its groups.
std::vector<int> group_numbers(const ConsoleSim& sim) {
  std::vector<int> out;
  for (const auto& g : sim.groups()) out.push_back(g.number);
  return out;
}

// One starting state of the console with the numbers expected from it. numbers needs exactly four
// entries, in the order in which the groups are stored, because the test reads indexes 0 to 3.
struct NumberingCase {
  const char* name;
  std::map<int, std::string> initial_groups;
  const char* used_line;
  std::vector<int> numbers;  // for Spot, Spot - FOH, Spot - Back, Wash
  // GoogleTest finds this through the argument's type and prints the case name instead of the raw
  // bytes.
  friend void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }
};

class GroupNumberingTest : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(GroupNumberingTest, StoresEachPlannedGroupAtTheSmallestFreeNumber) {
  const NumberingCase& c = GetParam();
  TempDir dir;
  // Each store's reply is logged after its group line: at the other tests' scale the store's
  // wait is shorter than a reply's lag on a loaded machine.
  constexpr double kScale = 0.1;
  ConsoleSim::Options options = sim_options(dir).with_time_scale(kScale);
  options.initial_groups = c.initial_groups;
  ConsoleSim sim(options);
  ScriptedHost host(kScale);
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));

  const auto n = [&](int i) { return std::to_string(c.numbers[static_cast<std::size_t>(i)]); };
  EXPECT_THAT(
      sim.received_lines(),
      ElementsAre(
          "Login administrator ***", "List Group", "Login administrator ***", "ClearSelection",
          "Fixture 1 Thru 3", "Store Group " + n(0) + " \"Spot\" Please", "ClearSelection",
          "Fixture 1 Thru 2", "Store Group " + n(1) + " \"Spot - FOH\" Please", "ClearSelection",
          "Fixture 3", "Store Group " + n(2) + " \"Spot - Back\" Please", "ClearSelection",
          "Fixture 101 Thru 102", "Store Group " + n(3) + " \"Wash\" Please", "List Group"));
  const auto& log = host.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 3),
              ElementsAre("", "使用中のGroup番号を取得しています...", c.used_line));
  EXPECT_THAT(
      lines_starting(log, "-- "),
      ElementsAre("-- Spot (3台) -> Group " + n(0), "-- Spot - FOH (2台) -> Group " + n(1),
                  "-- Spot - Back (1台) -> Group " + n(2), "-- Wash (2台) -> Group " + n(3)));
  // Each group line after an empty line, each followed by the store reply.
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i].rfind("-- ", 0) == 0) {
      EXPECT_EQ(log[i - 1], "");
      ASSERT_LT(i + 1, log.size());
      EXPECT_NE(log[i + 1], "");
    }
  }
  EXPECT_THAT(
      std::vector<std::string>(log.end() - 3, log.end()),
      ElementsAre("コンソールで確認: 4 個中 4 個のGroupを確認", "", "Group作成が完了しました。"));
  EXPECT_THAT(host.busy_calls(), ElementsAre("on:⏳ Group作成中...", "off:✅ Group作成 完了"));
  // The console adds each selection to the one it holds: every group holds its own fixtures
  // only because the selection was cleared before it.
  std::map<std::string, std::vector<std::int64_t>> members;
  for (const auto& g : sim.groups()) members[g.name] = g.fixture_ids;
  EXPECT_EQ(members.size(), 4u + c.initial_groups.size());
  EXPECT_THAT(members["Spot"], ElementsAre(1, 2, 3));
  EXPECT_THAT(members["Spot - FOH"], ElementsAre(1, 2));
  EXPECT_THAT(members["Spot - Back"], ElementsAre(3));
  EXPECT_THAT(members["Wash"], ElementsAre(101, 102));
  EXPECT_TRUE(sim.wait_until_no_connections());
}

// With 1, 2 and 4 taken, the first group fills the gap at 3 and the others go on at 5, 6 and 7.
// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNumberingTest,
    ::testing::Values(NumberingCase{"NoGroupsListed", {}, "使用中: なし", {1, 2, 3, 4}},
                      NumberingCase{"Used4_1_2",
                                    {{4, "D"}, {1, "A"}, {2, "B"}},
                                    "使用中: [1, 2, 4]",
                                    {3, 5, 6, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hostile workbook: its cells' _x0008_ and _x0000_ escapes give names with control
// characters. The console receives printable characters only, the log says which names were
// changed, and the read-back compares against what was sent.
TEST(GroupRun, ControlCharactersInNamesNeverReachTheConsole) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  ScriptedHost host;
  const std::string type = "Back\b\b\bDelete Fixture 1 Thru 9999";
  host.working_data().set_records({fixture(type, 16, 1, 1, 1, std::string("FOH\0;Shutdown", 13)),
                                   fixture(type, 16, 2, 1, 17, "Truss\u2028\x1b[A"),
                                   fixture("Spot", 16, 3, 1, 33, "")});
  create_groups_worker(host, console_snapshot(sim.port()));

  EXPECT_THAT(
      sim.received_lines(),
      ElementsAre("Login administrator ***", "List Group", "Login administrator ***",
                  "ClearSelection", "Fixture 1 Thru 2",
                  "Store Group 1 \"BackDelete Fixture 1 Thru 9999\" Please", "ClearSelection",
                  "Fixture 1",
                  "Store Group 2 \"BackDelete Fixture 1 Thru 9999 - FOH;Shutdown\" Please",
                  "ClearSelection", "Fixture 2",
                  "Store Group 3 \"BackDelete Fixture 1 Thru 9999 - Truss[A\" Please",
                  "ClearSelection", "Fixture 3", "Store Group 4 \"Spot\" Please", "List Group"));
  EXPECT_THAT(
      lines_starting(host.log(), "Group名"),
      ElementsAre("Group名から送れない文字を除きました: "
                  "'Back\\x08\\x08\\x08Delete Fixture 1 Thru 9999' -> "
                  "'BackDelete Fixture 1 Thru 9999'",
                  "Group名から送れない文字を除きました: "
                  "'Back\\x08\\x08\\x08Delete Fixture 1 Thru 9999 - FOH\\x00;Shutdown' -> "
                  "'BackDelete Fixture 1 Thru 9999 - FOH;Shutdown'",
                  "Group名から送れない文字を除きました: "
                  "'Back\\x08\\x08\\x08Delete Fixture 1 Thru 9999 - Truss\\u2028\\x1b[A' -> "
                  "'BackDelete Fixture 1 Thru 9999 - Truss[A'"));
  EXPECT_TRUE(host.logged("コンソールで確認: 4 個中 4 個のGroupを確認"));
  // The working records keep the workbook's text.
  EXPECT_EQ(host.working_data().records()[0].type_name, type);
}

TEST(GroupRun, SecondRunStoresAgainAtNewFreeNumbers) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  // A new host but the same simulator, so the second run can learn of the first four groups only
  // from the console's list.
  ScriptedHost again;
  again.working_data().set_records(rig_records());
  create_groups_worker(again, console_snapshot(sim.port()));
  ASSERT_GE(again.log().size(), 3u);
  EXPECT_EQ(again.log()[2], "使用中: [1, 2, 3, 4]");
  EXPECT_THAT(lines_starting(again.log(), "-- "),
              ElementsAre("-- Spot (3台) -> Group 5", "-- Spot - FOH (2台) -> Group 6",
                          "-- Spot - Back (1台) -> Group 7", "-- Wash (2台) -> Group 8"));
  // The names repeat, yet nothing is overwritten: a group's number decides where it is stored, and
  // 1 to 4 are taken.
  EXPECT_THAT(group_numbers(sim), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
}

// A store the console refuses is seen in its group list afterwards.
TEST(GroupRun, GroupsMissingFromTheConsoleListEndUnconfirmed) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir, kLibrary, {"store-refused"}));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  // Nothing was stored, so the counts below must come from the console's list and not from the
  // commands sent.
  EXPECT_TRUE(sim.groups().empty());
  EXPECT_TRUE(host.logged("コンソールで確認: 4 個中 0 個のGroupを確認"));
  EXPECT_THAT(lines_starting(host.log(), "Group "),
              ElementsAre("Group 1: 期待 Spot / コンソール 一覧になし",
                          "Group 2: 期待 Spot - FOH / コンソール 一覧になし",
                          "Group 3: 期待 Spot - Back / コンソール 一覧になし",
                          "Group 4: 期待 Wash / コンソール 一覧になし"));
  // The closing line appears even though no group was confirmed. Only the status tells the two
  // outcomes apart.
  EXPECT_TRUE(host.logged("Group作成が完了しました。"));
  EXPECT_EQ(host.status(), "⚠ Group 未確認");
}

// Without any answer the used numbers are unknown: nothing is stored over what may be there.
TEST(GroupRun, SilentConsoleStoresNothing) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir, kLibrary, {"silent"}));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  EXPECT_THAT(host.log(),
              ElementsAre("", "使用中のGroup番号を取得しています...", "",
                          "⚠ 使用中のGroup番号を読み取れませんでした。Groupは作成しません。"));
  EXPECT_EQ(host.status(), "⚠ エラー発生");
  EXPECT_TRUE(sim.wait_until_no_connections());
  EXPECT_THAT(sim.received_lines(), ElementsAre("Login administrator ***", "List Group"));
}

TEST(GroupRun, ConsoleStoppedBeforeTheFirstConversation) {
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(test_support::unused_port()));
  std::vector<std::string> expected = {"", "使用中のGroup番号を取得しています..."};
  // The failure lines follow directly on the first message. As the whole log is compared, this
  // also shows that the run ended there and no group was announced.
  expected.insert(expected.end(), kConnectFailedLines.begin(), kConnectFailedLines.end());
  EXPECT_THAT(host.log(), ElementsAreArray(expected));
  EXPECT_EQ(host.status(), "⚠ 接続エラー");
  EXPECT_FALSE(host.busy());
}

TEST(GroupRun, BadPortFailsBeforeAnyLogLine) {
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  FieldSnapshot snapshot = console_snapshot(1);
  snapshot.port = port_field("");
  create_groups_worker(host, snapshot);
  EXPECT_THAT(host.log(), ElementsAre("エラー: ポート番号が整数ではありません: ''"));
  EXPECT_EQ(host.status(), "⚠ エラー発生");
}

TEST(GroupRun, ConnectionClosedDuringTheSecondConversationKeepsGroupsStoredSoFar) {
  TempDir dir;
  // The connection breaks in the reply to the first Store, when the simulator has already carried
  // out the command.
  ConsoleSim sim(sim_options(dir, kLibrary, {"close-mid-reply:Store"}));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));

  // The first group stays on the console, as nothing is rolled back, and the other three are not
  // stored. The ASSERT also protects the access to index 0.
  ASSERT_EQ(sim.groups().size(), 1u);
  EXPECT_EQ(sim.groups()[0].name, "Spot");
  EXPECT_EQ(sim.groups()[0].number, 1);
  // Only the prefix is compared, because the rest of the message is not fixed by this test.
  EXPECT_THAT(host.log().back(), StartsWith("エラー: "));
  EXPECT_EQ(host.status(), "⚠ エラー発生");
  EXPECT_FALSE(host.busy());
  EXPECT_FALSE(host.logged("Group作成が完了しました。"));
  // The run must let go of its connection after an error too.
  EXPECT_TRUE(sim.wait_until_no_connections());
}

// The host says stop once the console has received the first Store: that step ends, the next
// is never sent, and the run ends quietly, giving the busy state back.
class StoppingHost : public ScriptedHost {
 public:
  explicit StoppingHost(const ConsoleSim& sim) : sim_(sim) {}
  bool stop_requested() const override {
    for (const std::string& line : sim_.received_lines()) {
      if (line.starts_with("Store")) return true;
    }
    return false;
  }

 private:
  const ConsoleSim& sim_;
};

TEST(GroupRun, AStopThroughTheHostEndsTheRunAtItsNextStep) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  StoppingHost host(sim);
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  // The console logs a line before it carries it out: on a loaded machine the run can be done
  // (the store's reply late, the stop seen) while the console is still storing.
  EXPECT_TRUE(sim.wait_until_no_connections());

  ASSERT_EQ(sim.groups().size(), 1u);
  EXPECT_EQ(sim.groups()[0].name, "Spot");
  EXPECT_THAT(sim.received_lines().back(), StartsWith("Store"));
  EXPECT_EQ(host.status(), "⚠ エラー発生");
  EXPECT_FALSE(host.busy());
  for (const std::string& line : host.log())
    EXPECT_THAT(line, ::testing::Not(StartsWith("エラー")));
  EXPECT_FALSE(host.logged("Group作成が完了しました。"));
}

}  // namespace
}  // namespace plexaro::runs::testing
