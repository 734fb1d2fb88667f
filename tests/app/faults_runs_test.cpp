// A misbehaving console under every run, pressed from the window: whatever the console does,
// each run ends in one of its end rows (log and status), gives the buttons back, leaves no
// connection open and loses nothing it had.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "patch/patch.h"
#include "platform/files.h"
#include "road_rig.h"
#include "road_support.h"

namespace plexaro::app::testing {
namespace {

using addresslist::AddressRecord;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

enum class Run { Detect, Load, Import, Groups };

struct FaultCase {
  const char* name;
  std::vector<std::string> faults;
  Run run;
  const char* status;
  const char* log_text;  // a piece of text the log must hold
  // Groups the console must hold afterwards, as the number of planned groups stored (-1: any
  // prefix of the plan).
  int groups_stored = 0;
  bool imported = false;
};

// A record as the universe-block reader makes it.
AddressRecord record(const std::string& type, std::int64_t channels, std::int64_t id,
                     std::int64_t universe, std::int64_t address, const std::string& position) {
  return {type + " " + std::to_string(id), type, channels, id, universe, address, position};
}

// block_rig() as the load and match leave it.
std::vector<AddressRecord> rig_records() {
  return {
      record("Zeta Spot", 16, 1, 1, 1, "FOH"),      record("Zeta Spot", 16, 2, 1, 17, "FOH"),
      record("Zeta Wash", 12, 11, 1, 33, "FOH"),    record("Zeta Spot", 16, 3, 2, 1, "Floor"),
      record("LED Par 64", 4, 21, 2, 101, "Floor"), record("LED Par 64", 4, 22, 2, 105, "Floor")};
}

console::TypeMatches rig_matches() {
  return {{"Zeta Spot", {3, "Zeta Spot", "ZS", "Acme", "16", "Standard"}},
          {"Zeta Wash", {5, "Zeta Wash", "ZW", "Acme", "12", "Basic"}},
          {"LED Par 64", {6, "LED Par 64", "LP64", "Generic", "4", "RGBW"}}};
}

// Every reply trickles in, a piece each 0.5 s, well inside the 2 s quiet wait: the greeting
// alone takes longer than the read's deadline, and whichever read it falls into (a slow start
// can push it past the greeting read) never goes quiet.
const std::vector<std::string> kTrickling = {"split:200:0.5"};

class FaultsTest : public RoadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultsTest, TheRunEndsCleanlyAndKeepsWhatItHad) {
  const FaultCase& c = GetParam();
  start_road(ConsoleSim::Options{}.with_faults(c.faults));
  const std::string old_patch = "<?xml version=\"1.0\"?><!-- the earlier import -->\n";
  const auto folder = sim->importexport_dir();
  const auto patch_file = folder / "generated_patch.xml";
  std::filesystem::create_directories(folder);
  write_file(patch_file, old_patch);
  app->importexport_var->setText(QString::fromStdString(folder.string()));
  if (c.run != Run::Load) {
    app->working_data().set_records(rig_records());
    app->working_data().set_type_matches(rig_matches());
    app->_refresh_tree_counts();
  }
  // A cut listing can leave types in doubt: those questions are skipped.
  skip_unexpected_choices = true;

  QPushButton* pressed = nullptr;
  switch (c.run) {
    case Run::Detect:
      pressed = button("btn_auto_detect_dir");
      break;
    case Run::Load:
      choose_workbook(write_universe_blocks(book_path("blocks.xlsx"), block_rig()), true);
      pressed = app->btn_load_match;
      break;
    case Run::Import:
      pressed = app->btn_import;
      break;
    case Run::Groups:
      pressed = app->btn_create_groups;
      break;
  }
  const QString folder_before = app->importexport_var->text();
  EXPECT_EQ(press_and_serve(pressed), c.status) << log_contents().substr(0, 4000);
  EXPECT_THAT(log_contents(), HasSubstr(c.log_text));
  EXPECT_TRUE(buttons_enabled());
  EXPECT_TRUE(app->processing_modal.isNull());
  EXPECT_GE(sim->connections_opened(), 1);
  EXPECT_TRUE(sim->wait_until_no_connections()) << sim->connections_open_now() << " still open";

  switch (c.run) {
    case Run::Detect:
      if (c.status != std::string("✅ 自動検出 完了")) {
        EXPECT_EQ(app->importexport_var->text(), folder_before);
      }
      break;
    case Run::Load: {
      // The records read stay: all of them after a failed match, else those of matched types.
      const console::TypeMatches matches = app->working_data().type_matches();
      std::vector<AddressRecord> kept = rig_records();
      if (!matches.empty()) {
        std::erase_if(kept,
                      [&](const AddressRecord& r) { return matches.count(r.type_name) == 0; });
      }
      EXPECT_EQ(app->working_data().records(), kept);
      EXPECT_EQ(table().size(), 3u);
    } break;
    case Run::Import: {
      EXPECT_EQ(app->working_data().records(), rig_records());
      EXPECT_EQ(app->working_data().type_matches(), rig_matches());
      const std::string now = read_file(patch_file);
      EXPECT_TRUE(now == old_patch || now == platform::with_platform_line_ends(
                                                 patch::build_xml(rig_records(), rig_matches())))
          << "the patch file is neither the old nor the new whole file:\n"
          << now;
      EXPECT_EQ(sim->successful_imports(), c.imported ? 1 : 0);
      break;
    }
    case Run::Groups: {
      EXPECT_EQ(app->working_data().records(), rig_records());
      const auto plan = block_rig_groups({1, 2, 3, 4, 5});
      const auto held = sim->groups();
      if (c.groups_stored >= 0) {
        EXPECT_EQ(held.size(), static_cast<std::size_t>(c.groups_stored));
      }
      ASSERT_LE(held.size(), plan.size());
      EXPECT_THAT(held,
                  ElementsAreArray(plan.begin(), plan.begin() + static_cast<long>(held.size())));
      break;
    }
  }
}

const FaultCase kCases[] = {
    // The console closes the stream in the middle of each conversation's reply.
    // A later send on the closed stream fails: the general failure path.
    {"DetectClosedMidEditSetup",
     {"close-mid-reply:CD EditSetup"},
     Run::Detect,
     "⚠ エラー発生",
     "エラー: "},
    // A listing or drive list cut off is a failure, not a shorter list, even where the part
    // read holds what was looked for (the first half of the drive list names Internal).
    {"DetectClosedMidDriveListing",
     {"close-mid-reply:SelectDrive"},
     Run::Detect,
     "⚠ エラー発生",
     "エラー: コンソールが応答の途中で接続を切りました"},
    {"MatchClosedMidListing",
     {"close-mid-reply:List FixtureType"},
     Run::Load,
     "⚠ エラー発生",
     "エラー: コンソールが応答の途中で接続を切りました"},
    {"ImportClosedMidEditSetup",
     {"close-mid-reply:CD EditSetup"},
     Run::Import,
     "⚠ エラー発生",
     "エラー: "},
    // The patch list after the import goes out on the closed stream.
    {"ImportClosedMidImport",
     {"close-mid-reply:Import"},
     Run::Import,
     "⚠ エラー発生",
     "エラー: ",
     0,
     true},
    // The patch list read back after the import is cut off: the import happened, the check
    // cannot be made.
    {"ImportClosedMidPatchList",
     {"close-mid-reply:List Fixture"},
     Run::Import,
     "⚠ エラー発生",
     "エラー: コンソールが応答の途中で接続を切りました",
     0,
     true},
    // The first group list is cut off: nothing is stored.
    {"GroupsClosedMidListing",
     {"close-mid-reply:List Group"},
     Run::Groups,
     "⚠ エラー発生",
     "エラー: コンソールが応答の途中で接続を切りました",
     0},
    {"GroupsClosedMidStore", {"close-mid-reply:Store"}, Run::Groups, "⚠ エラー発生", "エラー: ", 1},
    // Resets during the greeting, the login and a reply.
    {"DetectResetInGreeting", {"reset:greeting"}, Run::Detect, "⚠ エラー発生", "エラー: "},
    {"MatchResetInLogin",
     {"reset:login"},
     Run::Load,
     "⚠ エラー発生",
     "照合が1件も成立しませんでした。"},
    {"ImportResetInImportReply",
     {"reset:Import"},
     Run::Import,
     "⚠ エラー発生",
     "エラー: ",
     0,
     true},
    {"GroupsResetInLogin", {"reset:login"}, Run::Groups, "⚠ エラー発生", "エラー: ", 0},
    {"GroupsResetInStoreReply", {"reset:Store"}, Run::Groups, "⚠ エラー発生", "エラー: ", 1},
    // Replies that trickle in for ever: the quiet wait never comes, the read's deadline does.
    {"DetectTrickling", kTrickling, Run::Detect, "⚠ エラー発生",
     "エラー: コンソールの応答が終わりません"},
    {"MatchTrickling", kTrickling, Run::Load, "⚠ エラー発生",
     "エラー: コンソールの応答が終わりません"},
    // A flood during a quiet wait whose reply is logged.
    {"ImportFloodInEditSetup",
     {"flood:CD EditSetup:1000000"},
     Run::Import,
     "✅ Import 完了",
     "Flood 1 ...",
     0,
     true},
    // Refusals: the replies are only logged, and the lists read back afterwards show that the
    // console holds nothing.
    {"ImportAnsweredWithAnError",
     {"import-error"},
     Run::Import,
     "⚠ Import 未確認",
     "Error #36: IMPORT FAILED"},
    {"ImportPatchesNothing",
     {"import-patches-nothing"},
     Run::Import,
     "⚠ Import 未確認",
     "コンソールで確認: 6 台中 0 台が一致"},
    {"StoreRefused", {"store-refused"}, Run::Groups, "⚠ Group 未確認", "Error #", 0},
};

INSTANTIATE_TEST_SUITE_P(Console, FaultsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The process's threads that are not Qt's own pool workers (those idle out by themselves): the
// runs' threads among them. Where /proc is missing, 0, and the check below holds trivially.
int run_capable_threads() {
  int n = 0;
#ifdef __linux__
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name != "Thread (pooled)") ++n;
  }
#endif
  return n;
}

using RepeatedPressesTest = RoadTest;

// "MA2から自動検出" stays usable while busy: pressed again and again against a console whose
// replies never end, every run still ends with its failure, and no thread or connection is
// left behind.
TEST_F(RepeatedPressesTest, EveryDetectRunEndsAndLeavesNoThreadOrConnection) {
  start_road(ConsoleSim::Options{}.with_faults(kTrickling));
  const QString folder_before = app->importexport_var->text();
  const int threads_before = run_capable_threads();
  QPushButton* detect = button("btn_auto_detect_dir");
  constexpr int kPresses = 5;
  for (int i = 0; i < kPresses; ++i) detect->click();
  const std::string failure = "エラー: コンソールの応答が終わりません";
  const auto failures = [&] {
    const auto lines = log_lines();
    return std::count(lines.begin(), lines.end(), failure);
  };
  EXPECT_TRUE(process_until([&] { return failures() == kPresses; }, 30000)) << log_contents();
  EXPECT_TRUE(sim->wait_until_no_connections()) << sim->connections_open_now() << " still open";
  EXPECT_TRUE(process_until([&] { return run_capable_threads() <= threads_before; }, 5000))
      << run_capable_threads() << " threads, " << threads_before << " before";
  EXPECT_EQ(app->importexport_var->text(), folder_before);
}

}  // namespace
}  // namespace plexaro::app::testing
