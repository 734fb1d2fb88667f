// The runs against a console that answers late or pauses inside a listing: nothing is decided on
// a listing the console has not finished. With its prompt the console shows when a reply is
// over, and the runs wait for it; a console that prints none and says nothing in time gives an
// unreadable listing, never an empty one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "patch/patch.h"
#include "runs/console_patch.h"
#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"
#include "text/text.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

ConsoleSim::Options without_prompt(ConsoleSim::Options options) {
  options.extra_args.insert(options.extra_args.end(), {"--prompt", "none"});
  return options;
}

// Said out loud where the test rests on the prompt, so that a run of the suite against a
// console without one (PLEXARO_SIM_PROMPT=none) leaves these as they are.
ConsoleSim::Options with_prompt(ConsoleSim::Options options) {
  options.extra_args.insert(options.extra_args.end(), {"--prompt", "console"});
  return options;
}

std::vector<std::string> store_lines(const ConsoleSim& sim) {
  std::vector<std::string> stores;
  for (const auto& line : sim.received_lines()) {
    if (line.starts_with("Store")) stores.push_back(line);
  }
  return stores;
}

// A late "List Group" read as no group at all stored the first planned group over "House".
TEST(LateConsoleRun, ALateGroupListIsAwaitedAndTheConsolesGroupsStay) {
  TempDir dir;
  ConsoleSim sim(
      with_prompt(sim_options(dir, kLibrary, {"late:4:List Group"}).with_groups({{1, "House"}})));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  EXPECT_TRUE(host.logged("使用中: [1]"));
  ASSERT_FALSE(store_lines(sim).empty());
  EXPECT_EQ(store_lines(sim).front(), "Store Group 2 \"Spot\" Please");
  ASSERT_FALSE(sim.groups().empty());
  EXPECT_EQ(sim.groups().front().name, "House");
  EXPECT_EQ(host.status(), "✅ Group作成 完了");
}

// Stores answered later than their wait: each reply was logged empty and its late text was read
// as the next step's.
TEST(LateConsoleRun, LateStoreRepliesAreLoggedAfterTheirOwnGroups) {
  TempDir dir;
  ConsoleSim sim(with_prompt(sim_options(dir, kLibrary, {"late:4:Store Group"})));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  const auto& log = host.log();
  int groups = 0;
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].rfind("-- ", 0) != 0) continue;
    ++groups;
    const std::string number = log[i].substr(log[i].rfind(' ') + 1);
    EXPECT_THAT(log[i + 1], HasSubstr("Executing : Store Group " + number + " ")) << log[i];
  }
  EXPECT_EQ(groups, 4);
  EXPECT_EQ(host.status(), "✅ Group作成 完了") << ::testing::PrintToString(log);
}

// Forty groups whose listing pauses in the middle: the run saw 1-19 and replaced group 20.
TEST(LateConsoleRun, AGroupListThatPausesIsReadToItsEnd) {
  TempDir dir;
  std::map<int, std::string> house;
  std::vector<std::int64_t> numbers;
  for (int n = 1; n <= 40; ++n) {
    house.emplace(n, "House " + std::to_string(n));
    numbers.push_back(n);
  }
  // A larger time scale than the other tests: the read deadline must stay well above the
  // lag of the replies on a loaded machine (at 0.1 it did not, once, under the sanitizers).
  constexpr double kScale = 0.3;
  ConsoleSim sim(with_prompt(
      sim_options(dir, kLibrary, {"split:2:4"}).with_groups(house).with_time_scale(kScale)));
  ScriptedHost host(kScale);
  // One group: every reply comes 4 s behind its wait, so each step adds to the lag that the
  // read-back has to wait out.
  host.working_data().set_records(
      {fixture("Wash", 12, 101, 2, 1, ""), fixture("Wash", 12, 102, 2, 13, "")});
  create_groups_worker(host, console_snapshot(sim.port()));
  EXPECT_TRUE(host.logged("使用中: " + text::list_text(numbers)));
  EXPECT_THAT(store_lines(sim), ElementsAre("Store Group 41 \"Wash\" Please"))
      << ::testing::PrintToString(host.log());
  const auto groups = sim.groups();
  ASSERT_EQ(groups.size(), 41u);
  EXPECT_EQ(groups[19].name, "House 20");
  EXPECT_EQ(host.status(), "✅ Group作成 完了") << ::testing::PrintToString(host.log());
}

// A console without prompt that answers "List Group" late: the used numbers are unknown, so no
// group is stored.
TEST(LateConsoleRun, WithoutPromptALateGroupListStopsTheRunBeforeItsFirstStore) {
  TempDir dir;
  ConsoleSim sim(without_prompt(
      sim_options(dir, kLibrary, {"late:4:List Group"}).with_groups({{1, "House"}})));
  ScriptedHost host;
  host.working_data().set_records(rig_records());
  create_groups_worker(host, console_snapshot(sim.port()));
  EXPECT_TRUE(host.logged("⚠ 使用中のGroup番号を読み取れませんでした。Groupは作成しません。"));
  EXPECT_FALSE(host.logged("使用中: なし"));
  EXPECT_THAT(store_lines(sim), IsEmpty());
  EXPECT_EQ(sim.groups().size(), 1u);
  EXPECT_EQ(host.status(), "⚠ エラー発生");
}

// A failed import whose answer comes late: the read-back shows that nothing was patched, or
// cannot be read; either way no ✅.
TEST(LateConsoleRun, ALateFailedImportIsNeverConfirmed) {
  for (const bool prompt : {true, false}) {
    SCOPED_TRACE(prompt ? "prompt" : "no prompt");
    TempDir dir;
    auto options = sim_options(dir, kLibrary, {"late:10:Import", "import-error"});
    ConsoleSim sim(prompt ? with_prompt(options) : without_prompt(options));
    ScriptedHost host;
    host.working_data().set_records(rig_records());
    host.working_data().set_type_matches({{"Spot", kZetaSpotStandard}, {"Wash", kZetaWash}});
    FieldSnapshot snapshot = console_snapshot(sim.port());
    snapshot.importexport_dir = sim.importexport_dir().string();
    import_worker(host, snapshot);
    EXPECT_TRUE(sim.patched_fixtures().empty());
    EXPECT_FALSE(host.logged("コンソールで確認: 5 台中 5 台が一致"));
    EXPECT_EQ(host.status(), "⚠ Import 未確認");
  }
}

// A late "List FixtureType" is no console without types: with the prompt the types are
// awaited; without it the load keeps its records and asks nothing.
TEST(LateConsoleRun, ALateFixtureTypeListIsAwaitedOrStopsTheMatchWithoutQuestions) {
  TempDir dir;
  const std::string path = write_universe_blocks(
      dir.file("rig.xlsx"), {{1, "FOH", {{"Zeta Wash", 12, {{3, 21}}}, {"Spot", 20, {{4, 33}}}}}});
  {
    ConsoleSim sim(with_prompt(sim_options(dir, kLibrary, {"late:4:List FixtureType"})));
    ScriptedHost host;
    host.answer_choice("No.4 Zeta Spot / Acme / Extended / 24ch");
    FieldSnapshot snapshot = load_snapshot(path, "tamsa");
    snapshot.port = port_field(std::to_string(sim.port()));
    load_and_match_worker(host, snapshot);
    EXPECT_TRUE(host.logged("MA2から 4 件のFixture Typeを取得しました。"));
    EXPECT_TRUE(host.logged("'Zeta Wash' -> 名称完全一致 [No.5 Zeta Wash]"));
    EXPECT_EQ(host.status(), "✅ 読み込み・照合 完了");
  }
  {
    ConsoleSim sim(without_prompt(sim_options(dir, kLibrary, {"late:4:List FixtureType"})));
    ScriptedHost host;  // any type question would fail the test
    FieldSnapshot snapshot = load_snapshot(path, "tamsa");
    snapshot.port = port_field(std::to_string(sim.port()));
    load_and_match_worker(host, snapshot);
    EXPECT_TRUE(host.logged("⚠ コンソールの一覧を読み取れませんでした"));
    EXPECT_FALSE(host.logged("MA2から 0 件のFixture Typeを取得しました。"));
    EXPECT_EQ(host.working_data().records().size(), 2u);
    EXPECT_TRUE(host.working_data().type_matches().empty());
    EXPECT_EQ(host.status(), "⚠ エラー発生");
  }
}

// The console's patch for the check, listed with a pause in the middle: compared against half
// of it, the other half of the console's fixtures would look free.
TEST(LateConsoleRun, TheComparisonReadsAPausingPatchListWhole) {
  TempDir dir;
  std::vector<addresslist::AddressRecord> house;
  for (int id = 1; id <= 20; ++id) house.push_back(fixture("Wash", 12, id, 1, 12 * id - 11, ""));
  const std::string patch_file = dir.file("house.xml");
  std::ofstream(patch_file, std::ios::binary) << patch::build_xml(house, {{"Wash", kZetaWash}});
  auto options = sim_options(dir, kLibrary, {"split:2:4"});
  options.extra_args = {"--patch", patch_file};
  ConsoleSim sim(with_prompt(options));
  const patch::ConsolePatch console_patch = fetch_console_patch(
      sim.host(), sim.port(), "administrator", "admin", ScriptedHost().time_scale());
  EXPECT_EQ(console_patch.fixtures.size(), 20u);
  EXPECT_EQ(console_patch.types.size(), 4u);
}

// One fixture ID written twice (the load warns "ID重複あり"): the console lists both, and
// both are confirmed, each by a line of its own.
TEST(LateConsoleRun, AFixtureIdWrittenTwiceIsConfirmedByBothItsListedLines) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  ScriptedHost host;
  host.working_data().set_records({fixture("Wash", 12, 23, 1, 1, ""),
                                   fixture("Wash", 12, 24, 1, 13, ""),
                                   fixture("Wash", 12, 24, 1, 25, "")});
  host.working_data().set_type_matches({{"Wash", kZetaWash}});
  FieldSnapshot snapshot = console_snapshot(sim.port());
  snapshot.importexport_dir = sim.importexport_dir().string();
  import_worker(host, snapshot);
  EXPECT_EQ(sim.patched_fixtures().size(), 3u);
  EXPECT_TRUE(host.logged("コンソールで確認: 3 台中 3 台が一致"));
  EXPECT_THAT(host.events(), Not(Contains(StartsWith("show_warning"))));
  EXPECT_EQ(host.status(), "✅ Import 完了");
}

}  // namespace
}  // namespace plexaro::runs::testing
