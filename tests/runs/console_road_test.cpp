// The whole road against a simulator that lists like the console: a title line and blank
// cells (a blank short manufacturer name, a blank mode). The footprints read from the listing
// decide the match, the patch file's channels and what the console patches; the groups hold
// their own fixtures; both read-backs confirm everything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::ElementsAre;

// Two Nova Spot modes tell apart only by their footprints, which follow a blank cell.
constexpr const char* kConsoleLibrary =
    "3|Zeta Spot|ZS|Acme|AC|16|Standard\n"
    "5|Hazer Pro|HP|Fog Co|FC|2|\n"
    "7|Nova Spot|NS|Nova Stage||16|16ch\n"
    "8|Nova Spot|NS|Nova Stage||24|24ch\n";

// The console as captured (its prompt ends each reply), one that prints no prompt, and one that
// puts Telnet negotiation inside its replies: the road and its log are the same on all three.
class ConsoleRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(ConsoleRoad, LoadMatchImportAndGroupsOnTheConsoleLayout) {
  TempDir dir;
  // Without a prompt every read ends at its quiet wait, which at the other tests' scale is
  // shorter than a reply's lag on a loaded machine.
  const bool no_prompt = std::string(GetParam()) == "no-prompt";
  const double scale = no_prompt ? 0.1 : ScriptedHost().time_scale();
  ConsoleSim::Options options = sim_options(dir, kConsoleLibrary).with_time_scale(scale);
  if (no_prompt) options.extra_args = {"--prompt", "none"};
  if (std::string(GetParam()) == "telnet") options.faults = {"telnet"};
  ConsoleSim sim(options);
  const std::string book = write_universe_blocks(
      dir.file("rig.xlsx"),
      {{1, "FOH", {{"Nova Spot", 24, {{1, 1}, {2, 25}}}, {"Hazer Pro", 2, {{10, 49}}}}},
       {2, "Truss", {{"Nova Spot", 24, {{3, 1}}}, {"Zeta Spot", 16, {{20, 25}}}}}});
  ScriptedHost host(scale);
  FieldSnapshot snapshot = load_snapshot(book, "tamsa");
  snapshot.port = port_field(std::to_string(sim.port()));
  snapshot.importexport_dir = sim.importexport_dir().string();

  load_and_match_worker(host, snapshot);
  ASSERT_EQ(host.status(), "✅ 読み込み・照合 完了");
  const auto matches = host.working_data().type_matches();
  EXPECT_EQ(matches.at("Nova Spot"),
            (console::FixtureTypeEntry{8, "Nova Spot", "NS", "Nova Stage", "24", "24ch"}));
  EXPECT_EQ(matches.at("Hazer Pro"),
            (console::FixtureTypeEntry{5, "Hazer Pro", "HP", "Fog Co", "2", ""}));
  EXPECT_TRUE(host.logged("'Nova Spot' -> 名称類似(score=4)+ch数一致 [No.8 Nova Spot / 24ch]"));

  import_worker(host, snapshot);
  EXPECT_EQ(host.status(), "✅ Import 完了");
  EXPECT_TRUE(host.logged("コンソールで確認: 5 台中 5 台が一致"));
  std::map<std::int64_t, std::pair<std::string, int>> patched;  // ID -> type, channels
  for (const auto& f : sim.patched_fixtures()) patched[f.fixture_id] = {f.type_name, f.channels};
  EXPECT_EQ(patched, (std::map<std::int64_t, std::pair<std::string, int>>{
                         {1, {"8 Nova Spot 24ch", 24}},
                         {2, {"8 Nova Spot 24ch", 24}},
                         {3, {"8 Nova Spot 24ch", 24}},
                         {10, {"5 Hazer Pro", 2}},
                         {20, {"3 Zeta Spot Standard", 16}}}));

  create_groups_worker(host, snapshot);
  EXPECT_EQ(host.status(), "✅ Group作成 完了");
  EXPECT_TRUE(host.logged("コンソールで確認: 5 個中 5 個のGroupを確認"));
  std::map<std::string, std::vector<std::int64_t>> members;
  for (const auto& g : sim.groups()) members[g.name] = g.fixture_ids;
  EXPECT_EQ(members, (std::map<std::string, std::vector<std::int64_t>>{{"Nova Spot", {1, 2, 3}},
                                                                       {"Nova Spot - FOH", {1, 2}},
                                                                       {"Nova Spot - Truss", {3}},
                                                                       {"Hazer Pro", {10}},
                                                                       {"Zeta Spot", {20}}}));
  for (const auto& line : host.log()) {
    EXPECT_EQ(line.find('\xFF'), std::string::npos) << line;
    EXPECT_EQ(line.find("\uFFFD"), std::string::npos) << line;
  }
  EXPECT_TRUE(sim.wait_until_no_connections());
}

INSTANTIATE_TEST_SUITE_P(Framings, ConsoleRoad, ::testing::Values("prompt", "no-prompt", "telnet"),
                         [](const auto& info) {
                           return std::string(info.param) == "no-prompt" ? std::string("NoPrompt")
                                  : std::string(info.param) == "telnet"  ? std::string("Telnet")
                                                                         : std::string("Prompt");
                         });

}  // namespace
}  // namespace plexaro::runs::testing
