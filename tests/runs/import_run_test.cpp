// The import run: the file it writes and the conversation that imports it, against the
// console simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "patch/patch.h"
#include "platform/files.h"
#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The command names the file without its extension, while the run writes generated_patch.xml. The
// same text is expected in the lines the console receives and in the log.
constexpr const char* kImportCommand = "Import \"generated_patch\" At Layers";

// The match keys must equal the type names in rig_records(), and expected_document() builds from
// the same records and matches: change them together, or the file comparison fails.
void load_rig(ScriptedHost& host) {
  host.working_data().set_records(rig_records());
  host.working_data().set_type_matches({{"Spot", kZetaSpotStandard}, {"Wash", kZetaWash}});
}

// Binary mode keeps the line ends as they are on disk, so the comparison covers each byte. A file
// that can't be opened reads as an empty string, which fails the comparison instead of throwing.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The file carries the platform's text line ends (CR LF on Windows).
std::string expected_document() {
  return platform::with_platform_line_ends(
      patch::build_xml(rig_records(), {{"Spot", kZetaSpotStandard}, {"Wash", kZetaWash}}));
}

TEST(ImportRun, WritesTheFileReplacingAnOldOneAndTheConsoleImportsEveryFixture) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  const std::filesystem::path file = sim.importexport_dir() / "generated_patch.xml";
  // The temporary stream closes at the end of the statement, so the old file is complete on disk
  // before the run starts. Comparing the full content later shows that it was replaced, not
  // appended to.
  std::ofstream(file, std::ios::binary) << "<old/>";
  ScriptedHost host;
  load_rig(host);
  FieldSnapshot snapshot = console_snapshot(sim.port());
  snapshot.importexport_dir = sim.importexport_dir().string();
  import_worker(host, snapshot);

  EXPECT_EQ(read_file(file), expected_document());
  // The read-back asks for the imported fixtures only, with neighbouring ids joined into ranges:
  // 1, 2, 3, 101, 102 become "1 Thru 3 + 101 Thru 102".
  EXPECT_THAT(sim.received_lines(),
              ElementsAre("Login administrator ***", "CD EditSetup", "SelectDrive 1",
                          kImportCommand, "CD Root", "List Fixture 1 Thru 3 + 101 Thru 102"));
  const auto& log = host.log();
  // Guards the indexing and the end() - 3 below, which need that many lines to exist.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "XMLを生成しました: " + file.string());
  // Only the three import steps are logged as sent. CD Root and the List Fixture check also reach
  // the console but get no such line.
  EXPECT_THAT(lines_starting(log, "送信: "),
              ElementsAre("送信: CD EditSetup", "送信: SelectDrive 1",
                          std::string("送信: ") + kImportCommand));
  // The replies of the first three steps are logged, each right after its command line.
  for (std::size_t i = 0; i + 1 < log.size(); ++i) {
    if (log[i].rfind("送信: ", 0) == 0) {
      EXPECT_THAT(log[i + 1], Not(StartsWith("送信: ")));
    }
  }
  EXPECT_THAT(log, Contains(HasSubstr("Import: 5 fixtures patched")));
  EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()),
              ElementsAre("コンソールで確認: 5 台中 5 台が一致", "", "Import処理が完了しました。"));
  EXPECT_THAT(host.busy_calls(), ElementsAre("on:⏳ XML生成・Import中...", "off:✅ Import 完了"));
  EXPECT_TRUE(host.warnings_shown().empty());

  std::vector<std::int64_t> ids;
  for (const auto& f : sim.patched_fixtures()) ids.push_back(f.fixture_id);
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 101, 102));
  EXPECT_EQ(sim.successful_imports(), 1);
  // Holds only once the run has closed its connection to the simulator.
  EXPECT_TRUE(sim.wait_until_no_connections());
}

// The folder as console detection gives it, with backslashes, reaches the simulator's folder.
TEST(ImportRun, DetectedFolderFeedsTheImport) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  ScriptedHost host;
  load_rig(host);
  auto_detect_dir_worker(host, console_snapshot(sim.port()));
  // Stops the test here if detection failed, because the optional is dereferenced below.
  ASSERT_TRUE(host.importexport_dir().has_value());
  FieldSnapshot snapshot = console_snapshot(sim.port());
  // The detected text is passed on unchanged, backslashes included, as one run's result becoming
  // the next run's input.
  snapshot.importexport_dir = *host.importexport_dir();
  import_worker(host, snapshot);
  EXPECT_EQ(host.status(), "✅ Import 完了");
  EXPECT_EQ(sim.patched_fixtures().size(), 5u);
}

TEST(ImportRun, EmptyFolderTextFailsBeforeAnyFileOrConnection) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  ScriptedHost host;
  load_rig(host);
  FieldSnapshot snapshot = console_snapshot(sim.port());
  snapshot.importexport_dir = "";
  import_worker(host, snapshot);
  // A single line means that the failure comes even before the empty line and the file message
  // that open a normal import log.
  ASSERT_EQ(host.log().size(), 1u);
  EXPECT_THAT(host.log()[0], StartsWith("エラー: "));
  EXPECT_EQ(host.status(), "⚠ エラー発生");
  EXPECT_EQ(sim.connections_opened(), 0);
  EXPECT_FALSE(std::filesystem::exists(sim.importexport_dir() / "generated_patch.xml"));
}

struct AfterFileCase {
  const char* name;
  enum { BadPort, ConsoleStopped } kind;
  friend void PrintTo(const AfterFileCase& c, std::ostream* os) { *os << c.name; }
};

class ImportAfterFileTest : public ::testing::TestWithParam<AfterFileCase> {};

// The file is written (into a folder made with its parents) and stays when the console part
// fails afterwards.
TEST_P(ImportAfterFileTest, FileStaysAndTheFailureIsReported) {
  TempDir dir;
  ScriptedHost host;
  load_rig(host);
  // Both cases start from a port where nothing listens; BadPort then overwrites it with text that
  // is not an integer.
  FieldSnapshot snapshot = console_snapshot(test_support::unused_port());
  if (GetParam().kind == AfterFileCase::BadPort) snapshot.port = port_field("30000番");
  // The test creates neither "new" nor "deeper", so the run has to make both levels.
  const std::filesystem::path folder = std::filesystem::path(dir.file("new")) / "deeper";
  snapshot.importexport_dir = folder.string();
  import_worker(host, snapshot);

  EXPECT_EQ(read_file(folder / "generated_patch.xml"), expected_document());
  // Both cases share these two lines, because the port text is first checked after the file is
  // written. Detection and group creation reject a bad port before they log anything.
  std::vector<std::string> expected = {
      "", "XMLを生成しました: " + (folder / "generated_patch.xml").string()};
  if (GetParam().kind == AfterFileCase::BadPort) {
    // The text starts with valid digits, but the port has to be a number as a whole: 30000 is not
    // taken from the front of it.
    expected.push_back("エラー: ポート番号が整数ではありません: '30000番'");
    EXPECT_EQ(host.status(), "⚠ エラー発生");
  } else {
    expected.insert(expected.end(), kConnectFailedLines.begin(), kConnectFailedLines.end());
    EXPECT_EQ(host.status(), "⚠ 接続エラー");
  }
  EXPECT_THAT(host.log(), ElementsAreArray(expected));
  EXPECT_FALSE(host.busy());
}

// The generator turns each case's name into part of the test name, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ImportAfterFileTest,
                         ::testing::Values(AfterFileCase{"BadPort", AfterFileCase::BadPort},
                                           AfterFileCase{"ConsoleStopped",
                                                         AfterFileCase::ConsoleStopped}),
                         [](const auto& info) { return std::string(info.param.name); });

// Silence is no confirmation: the run ends unconfirmed, saying why.
TEST(ImportRun, SilentConsoleEndsUnconfirmed) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir, kLibrary, {"silent"}));
  ScriptedHost host;
  load_rig(host);
  FieldSnapshot snapshot = console_snapshot(sim.port());
  snapshot.importexport_dir = sim.importexport_dir().string();
  import_worker(host, snapshot);
  const std::string file = (sim.importexport_dir() / "generated_patch.xml").string();
  // With no replies the three sent lines follow one another directly. The list can't be read
  // either, so one line saying so stands where the count of matches would be, and the run still
  // logs its closing line.
  EXPECT_THAT(host.log(), ElementsAre("", "XMLを生成しました: " + file, "送信: CD EditSetup",
                                      "送信: SelectDrive 1", std::string("送信: ") + kImportCommand,
                                      "コンソールの一覧を読み取れませんでした(確認なし)", "",
                                      "Import処理が完了しました。"));
  EXPECT_EQ(host.status(), "⚠ Import 未確認");
}

// The console answers every command as if it had imported the file, and patches nothing: its
// patch list shows it.
TEST(ImportRun, ConsoleThatPatchesNothingEndsUnconfirmed) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir, kLibrary, {"import-patches-nothing"}));
  ScriptedHost host;
  load_rig(host);
  FieldSnapshot snapshot = console_snapshot(sim.port());
  snapshot.importexport_dir = sim.importexport_dir().string();
  import_worker(host, snapshot);

  EXPECT_THAT(host.log(), Contains(HasSubstr("Import: 5 fixtures patched")));
  // Each line gives the expected type number and the address as universe.address with three
  // digits: No.3 1.017 is type 3 in universe 1 at address 17. All five fixtures are absent from
  // the console's list, hence 0 of 5.
  const std::vector<std::string> check = {
      "コンソールで確認: 5 台中 0 台が一致",
      "Fixture 1 (Spot 1): 期待 No.3 1.001 / コンソール 一覧になし",
      "Fixture 2 (Spot 2): 期待 No.3 1.017 / コンソール 一覧になし",
      "Fixture 3 (Spot 3): 期待 No.3 1.033 / コンソール 一覧になし",
      "Fixture 101 (Wash 101): 期待 No.5 2.001 / コンソール 一覧になし",
      "Fixture 102 (Wash 102): 期待 No.5 2.013 / コンソール 一覧になし",
  };
  std::vector<std::string> tail = check;
  tail.insert(tail.end(), {"", "Import処理が完了しました。"});
  // Eight lines are the six of the check plus the empty line and the closing line.
  EXPECT_THAT(std::vector<std::string>(host.log().end() - 8, host.log().end()),
              ElementsAreArray(tail));
  EXPECT_EQ(host.status(), "⚠ Import 未確認");
  ASSERT_EQ(host.warnings_shown().size(), 1u);
  EXPECT_EQ(host.warnings_shown()[0].first, "Import 未確認");
  std::string message;
  // The warning's text is the check alone, joined by line breaks with none at the start or end;
  // the two closing log lines are not part of it.
  for (const auto& line : check) message += (message.empty() ? "" : "\n") + line;
  EXPECT_EQ(host.warnings_shown()[0].second, message);
}

// A console that keeps an earlier patch: what it lists differs from the file.
TEST(ImportRun, ConsoleThatKeepsAnotherPatchNamesWhatDiffers) {
  TempDir dir;
  auto records = rig_records();
  // Moves fixture 2 from address 17 to 49 in this copy only. The host loads fresh rig records, so
  // the file it writes still says 1.017.
  records[1].address = 49;
  const std::string held = dir.file("held.xml");
  std::ofstream(held, std::ios::binary)
      << patch::build_xml(records, {{"Spot", kZetaSpotStandard}, {"Wash", kZetaWashExtended}});
  // The extra library line gives the simulator type number 7 for the extended wash mode, which the
  // held patch uses for both Wash fixtures. Since the import patches nothing, the held patch is
  // what the console lists afterwards.
  auto options = sim_options(dir, std::string(kLibrary) + "7|Zeta Wash|ZW|Acme|AC|18|Extended\n",
                             {"import-patches-nothing"});
  options.extra_args = {"--patch", held};
  ConsoleSim sim(options);
  ScriptedHost host;
  load_rig(host);
  FieldSnapshot snapshot = console_snapshot(sim.port());
  snapshot.importexport_dir = sim.importexport_dir().string();
  import_worker(host, snapshot);

  // Fixtures 1 and 3 are the same in both patches, which gives 2 of 5. Fixture 2 differs by
  // address, 101 and 102 by type number alone, so either difference counts as a mismatch. Ending
  // at end() - 2 leaves out the empty line and the closing line.
  EXPECT_THAT(std::vector<std::string>(host.log().end() - 6, host.log().end() - 2),
              ElementsAre("コンソールで確認: 5 台中 2 台が一致",
                          "Fixture 2 (Spot 2): 期待 No.3 1.017 / コンソール No.3 1.049",
                          "Fixture 101 (Wash 101): 期待 No.5 2.001 / コンソール No.7 2.001",
                          "Fixture 102 (Wash 102): 期待 No.5 2.013 / コンソール No.7 2.013"));
  EXPECT_EQ(host.status(), "⚠ Import 未確認");
}

}  // namespace
}  // namespace plexaro::runs::testing
