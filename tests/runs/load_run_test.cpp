// The load run up to and around its match step, with the console out of reach (a port text that
// is no number), so these tests need no simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runs/runs.h"
#include "scripted_host.h"
#include "workbooks.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// What the match step logs when the port text 'x' is no integer. The error does not end the run:
// the step reports that nothing matched and the closing line still follows. Both successful loads
// below expect this tail after their own summary.
const std::vector<std::string> kBadPortMatchTail = {
    "",
    "MA2に接続してFixture Type一覧を取得しています...",
    "エラー: ポート番号が整数ではありません: 'x'",
    "照合が1件も成立しませんでした。",
    "",
    "読み込み・照合が完了しました。準備ができたら「Import実行」を押してください。",
};

// Takes a by value, so the lines written out in a test become the start of the result and the
// shared tail is added behind them in order.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// rfind with position 0 can only match at the very start, so this counts the events that begin
// with prefix and ignores those that merely contain it.
std::size_t count_events(const ScriptedHost& host, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& e : host.events()) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Counts are per type over the whole workbook, not per block: Spot has two fixtures in universe 1
// and one in universe 2, giving "Spot: 3台" and a single row.
TEST(LoadRun, UniverseBlockLoadLogsSummaryAndFillsTableInFirstAppearanceOrder) {
  TempDir dir;
  // Wash appears first, so the table and the summary are not in code-point order.
  const std::string path = write_universe_blocks(
      dir.file("rig.xlsx"), {{1, "FOH", {{"Wash", 8, {{11, 1}}}, {"Spot", 16, {{1, 9}, {2, 25}}}}},
                             {2, "Back", {{"Spot", 16, {{3, 1}}}}}});
  ScriptedHost host;
  load_and_match_worker(host, load_snapshot(path, "tamsa"));

  EXPECT_THAT(host.log(), ElementsAreArray(concat(
                              {
                                  "",
                                  "Tamsa形式として読み込みます: " + path,
                                  "",
                                  "合計 4 件のFixtureを読み取りました。",
                                  "==== 機材種類ごとの台数 ====",
                                  "Wash: 1台",
                                  "Spot: 3台",
                              },
                              kBadPortMatchTail)));
  ASSERT_EQ(host.rows().size(), 2u);
  // With no ID warning the label equals the key and the last field is false. The match column
  // reads skipped because the match step never got a list from the console.
  EXPECT_EQ(host.rows()[0], (app::TreeRow{"Wash", "Wash", "8", "1", "スキップ(未対応)", false}));
  EXPECT_EQ(host.rows()[1], (app::TreeRow{"Spot", "Spot", "16", "3", "スキップ(未対応)", false}));

  const auto records = host.working_data().records();
  ASSERT_EQ(records.size(), 4u);
  // Records follow the reading order: Wash 11, Spot 1, Spot 2, then Spot 3 from the second block.
  // The last one therefore has to carry that block's own universe and position.
  EXPECT_EQ(records[3].position, "Back");
  EXPECT_EQ(records[3].universe, 2);
  // The mended end: a failed match step is not reported as success.
  EXPECT_THAT(host.busy_calls(),
              ElementsAre("on:⏳ Excel読み込み中...", "on:⏳ MA2と照合中...", "off:⚠ エラー発生"));
  EXPECT_TRUE(host.warnings_shown().empty());
  // The refresh is posted before the match step's busy text, the row updates after it.
  const auto& ev = host.events();
  // Gives the index of the first event equal to e. A missing event gives the size of the list, so
  // a comparison fails when its left-hand event was never posted.
  auto at = [&](const std::string& e) { return std::find(ev.begin(), ev.end(), e) - ev.begin(); };
  EXPECT_LT(at("refresh_tree_counts"), at("set_busy:on:⏳ MA2と照合中..."));
  EXPECT_LT(at("tree_type_names"), at("update_tree_match:Wash:スキップ(未対応)"));
  EXPECT_LT(at("update_tree_match:Spot:スキップ(未対応)"), at("set_busy:off:⚠ エラー発生"));
}

// The sheet has a title row and an empty row above its header, so the header row has to be asked
// for. The answer 2 counts from 0, as the preview does, and the fixtures are read from row 3 on.
TEST(LoadRun, ColumnMappedLoadShowsPreviewAsksAndReadsFromHeaderRow) {
  TempDir dir;
  const std::string path =
      write_simple(dir.file("simple.xlsx"), {{"Spot (16ch) 1", "1", "1", "1", "FOH"},
                                             {"Spot (16ch) 2", "2", "1", "17", "FOH"},
                                             {"Wash 1", "11", "2", "1", ""}});
  ScriptedHost host;
  host.answer_integer(2);
  host.answer_choices({"Name", "ID", "Univ", "Addr", "Pos"});
  load_and_match_worker(host, load_snapshot(path, "simple"));

  // Empty cells are previewed as 'nan'. In the summary "Spot (16ch) 1" and "Spot (16ch) 2" fall
  // together as Spot, while "Wash 1", which has no channel count in its name, keeps its number and
  // stays a type of its own.
  EXPECT_THAT(host.log(), ElementsAreArray(concat(
                              {
                                  "",
                                  "シンプル形式として読み込みます: " + path,
                                  "---- 先頭数行のプレビュー ----",
                                  "[行 0] ['Show X', 'nan', 'nan', 'nan', 'nan']",
                                  "[行 1] ['nan', 'nan', 'nan', 'nan', 'nan']",
                                  "[行 2] ['Name', 'ID', 'Univ', 'Addr', 'Pos']",
                                  "[行 3] ['Spot (16ch) 1', '1', '1', '1', 'FOH']",
                                  "[行 4] ['Spot (16ch) 2', '2', '1', '17', 'FOH']",
                                  "[行 5] ['Wash 1', '11', '2', '1', 'nan']",
                                  "",
                                  "合計 3 件のFixtureを読み取りました。",
                                  "==== 機材種類ごとの台数 ====",
                                  "Spot: 2台",
                                  "Wash 1: 1台",
                              },
                              kBadPortMatchTail)));
  ASSERT_EQ(host.integer_questions().size(), 1u);
  EXPECT_EQ(host.integer_questions()[0].text, "ヘッダー行|ヘッダー(列名)の行番号は?|0");
  // The labels of the chosen header row plus "(なし)", offered for all five columns and not just the
  // optional position. That is how a required column can be left at none, which the FixtureIdNone
  // case below relies on.
  const std::vector<std::string> options = {"Name", "ID", "Univ", "Addr", "Pos", "(なし)"};
  std::vector<std::string> asked;
  for (const auto& q : host.choice_questions()) {
    asked.push_back(q.text);
    EXPECT_EQ(q.options, options);
  }
  EXPECT_THAT(asked, ElementsAre("Fixture名の列を選んでください", "Fixture IDの列を選んでください",
                                 "Universeの列を選んでください", "Addressの列を選んでください",
                                 "設置場所の列(任意)を選んでください"));
  const auto records = host.working_data().records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].address, 17);
  EXPECT_EQ(records[1].position, "FOH");
  EXPECT_EQ(records[2].universe, 2);
  // "Wash 1" states no channel count: its row shows "-".
  ASSERT_EQ(host.rows().size(), 2u);
  EXPECT_EQ(host.rows()[1].ch, "-");
}

// Position left at none, by the "(なし)" option and by a column whose own label is "(なし)".
TEST(LoadRun, PositionNoneEitherWayGivesEmptyPositions) {
  // The loop value becomes the label of the position column. In the second pass the answer "(なし)"
  // is both that label and the none option, and it has to be taken as none: the cell holds "FOH",
  // so a column that was read would show up in the position.
  for (const std::string header : {"Pos", "(なし)"}) {
    SCOPED_TRACE(header);
    TempDir dir;
    const std::string path =
        write_simple(dir.file("s.xlsx"), {{"Spot (16ch) 1", "1", "1", "1", "FOH"}}, header);
    ScriptedHost host;
    host.answer_integer(2);
    host.answer_choices({"Name", "ID", "Univ", "Addr", "(なし)"});
    load_and_match_worker(host, load_snapshot(path, "simple"));
    const auto records = host.working_data().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].position, "");
    // Shows that the header question and all five column questions were really asked, so the empty
    // position does not come from a question left out.
    EXPECT_EQ(host.unused_answers(), 0u);
  }
}

// One way of reading nothing: format goes into the snapshot, input selects the file and the
// scripted answers, and name labels the case in the test name and in failure output.
struct FailedLoad {
  const char* name;
  const char* format;
  enum { Folder, LegacyXls, NoFixtureId, NoBlocks, ClosedDialog } input;
  bool expect_error;  // else the summary with 0
  // GoogleTest finds this friend by argument-dependent lookup and prints the name; without it a
  // failure would show the struct as raw bytes.
  friend void PrintTo(const FailedLoad& c, std::ostream* os) { *os << c.name; }
};

class FailedLoadTest : public ::testing::TestWithParam<FailedLoad> {};

// Every way of reading nothing stops with the zero message and an empty status line, and keeps
// the previous table, matches and warnings.
TEST_P(FailedLoadTest, StopsWithZeroMessageAndEmptyStatus) {
  const FailedLoad& c = GetParam();
  TempDir dir;
  ScriptedHost host;
  std::string path;
  switch (c.input) {
    case FailedLoad::Folder:
      path = dir.file("");
      break;
    case FailedLoad::LegacyXls:
      path = dir.file("old.xls");
      // The stream is a temporary that closes at the end of this statement, so the content is on
      // disk before the load opens the file. Binary mode keeps the bytes unchanged on every
      // platform.
      std::ofstream(path, std::ios::binary) << "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 legacy";
      break;
    case FailedLoad::NoFixtureId:
    case FailedLoad::ClosedDialog:
      path = write_simple(dir.file("s.xlsx"), {{"Spot (16ch) 1", "1", "1", "1", "FOH"}});
      host.answer_integer(2);
      if (c.input == FailedLoad::NoFixtureId) {
        // The ID column is left at none in the second question, yet all five answers are used up:
        // the missing column is reported after the questions, not in between.
        host.answer_choices({"Name", "(なし)", "Univ", "Addr", "Pos"});
      } else {
        // The first question is answered and the other four dialogs are closed, which std::nullopt
        // stands for. All four are needed, because closing one does not keep the next from being
        // asked.
        host.answer_choices({"Name"});
        for (int i = 0; i < 4; ++i) host.answer_choice(std::nullopt);
      }
      break;
    case FailedLoad::NoBlocks:
      // This workbook can be read but holds no fixture, so it is the one case that ends in a
      // summary of 0 instead of an error line.
      path = write_universe_blocks(dir.file("empty.xlsx"), {});
      break;
  }
  // What an earlier, successful load and match left behind.
  host.working_data().set_records_and_warnings(
      {addresslist::AddressRecord{"Old 1", "Old", 4, 1, 1, 1, ""}}, {{"Old", "w"}});
  host.working_data().set_type_matches(
      {{"Old", console::FixtureTypeEntry{7, "Old", "", "", "4", ""}}});
  // Puts the "Old" row into the table, so that the checks at the end can tell a kept table from
  // one that was never filled. It also accounts for the one refresh event counted there.
  host.refresh_tree_counts();

  FieldSnapshot snapshot = load_snapshot(path, c.format);
  load_and_match_worker(host, snapshot);

  const auto& log = host.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "");
  // format is a const char*, so it is compared through std::string; a plain == between two such
  // pointers would compare addresses, not text.
  EXPECT_EQ(log[1],
            std::string(c.format == std::string("tamsa") ? "Tamsa形式として読み込みます: "
                                                         : "シンプル形式として読み込みます: ") +
                path);
  if (c.expect_error) {
    EXPECT_THAT(log[log.size() - 2], StartsWith("エラー: "));
  } else {
    // The three lines just before the stop message. Nothing may stand between the summary's
    // heading and that message, since there is no type to count.
    EXPECT_THAT(
        std::vector<std::string>(log.end() - 4, log.end() - 1),
        ElementsAre("", "合計 0 件のFixtureを読み取りました。", "==== 機材種類ごとの台数 ===="));
  }
  EXPECT_EQ(log.back(), "読み込めたFixtureが0件のため、処理を中止します。");
  // The match step's busy text is absent, so the run stopped before contacting the console, and
  // the empty text after "off:" leaves no status behind.
  EXPECT_THAT(host.busy_calls(), ElementsAre("on:⏳ Excel読み込み中...", "off:"));
  // The records are the exception to what is kept: the earlier "Old 1" is gone, while its match,
  // its warning and its table row remain.
  EXPECT_TRUE(host.working_data().records().empty());
  EXPECT_EQ(host.working_data().type_matches().size(), 1u);
  EXPECT_EQ(host.working_data().id_warnings().size(), 1u);
  EXPECT_EQ(count_events(host, "refresh_tree_counts"), 1u);  // only the test's own
  ASSERT_EQ(host.rows().size(), 1u);
  EXPECT_EQ(host.rows()[0].key, "Old");
  EXPECT_EQ(host.unused_answers(), 0u);
}

// The lambda turns each name into the suffix of the test name, so a new case needs a unique name
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoadTest,
    ::testing::Values(FailedLoad{"Folder", "tamsa", FailedLoad::Folder, true},
                      FailedLoad{"LegacyXls", "simple", FailedLoad::LegacyXls, true},
                      FailedLoad{"FixtureIdNone", "simple", FailedLoad::NoFixtureId, true},
                      FailedLoad{"DialogsClosed", "simple", FailedLoad::ClosedDialog, true},
                      FailedLoad{"SheetWithoutBlocks", "tamsa", FailedLoad::NoBlocks, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both types repeat an ID within themselves (Wash 5, Spot 21) but share none with each other, so
// the load only warns.
TEST(LoadRun, DuplicateIdsWithinTypesShowWarnedRowsAndTheWarningWindow) {
  TempDir dir;
  const std::string path = write_universe_blocks(
      dir.file("dups.xlsx"),
      {{1, "FOH", {{"Wash", 8, {{5, 1}, {5, 9}}}, {"Spot", 16, {{21, 17}, {21, 33}, {22, 49}}}}}});
  ScriptedHost host;
  load_and_match_worker(host, load_snapshot(path, "tamsa"));

  EXPECT_TRUE(host.logged("⚠ 'Wash' 内でFixture IDが重複しています: [5]"));
  ASSERT_EQ(host.warnings_shown().size(), 1u);
  EXPECT_EQ(host.warnings_shown()[0].first, "⚠ ID重複の警告");
  EXPECT_EQ(host.warnings_shown()[0].second,
            "以下の機材でFixture IDの重複が見つかりました:\n"
            "\n"
            "・Wash: ID重複あり: [5] (それぞれ2回以上登場)\n"
            "・Spot: ID重複あり: [21] (それぞれ2回以上登場)");
  // The window comes after the end of the busy state.
  EXPECT_EQ(host.events().back(), "show_warning:⚠ ID重複の警告");
  ASSERT_EQ(host.rows().size(), 2u);
  // The warning sign goes into the label only. The key stays the plain type name, and the warning
  // text is added behind the match result, so neither hides the other.
  EXPECT_EQ(host.rows()[0].label, "⚠ Wash");
  EXPECT_TRUE(host.rows()[0].warning);
  EXPECT_EQ(host.rows()[0].match, "スキップ(未対応)  ⚠ ID重複あり: [5] (それぞれ2回以上登場)");
}

// Spot and Wash both use ID 1. Spot comes first and keeps its numbers, while Wash moves to 101;
// the log gives old and new as ranges, so a single fixture reads "1-1 -> 101-101".
TEST(LoadRun, IdsSharedAcrossTypesAreRenumberedBeforeTheTable) {
  TempDir dir;
  const std::string path =
      write_universe_blocks(dir.file("shared.xlsx"),
                            {{1, "", {{"Spot", 16, {{1, 1}, {2, 17}}}, {"Wash", 8, {{1, 33}}}}}});
  ScriptedHost host;
  load_and_match_worker(host, load_snapshot(path, "tamsa"));
  EXPECT_TRUE(host.logged("  Wash: 1-1 -> 101-101"));
  const auto records = host.working_data().records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].fixture_id, 101);
  // The duplicate check sees the new numbers: 1, 2 and 101 are distinct, so there is neither a
  // stored warning nor a window.
  EXPECT_TRUE(host.working_data().id_warnings().empty());
  EXPECT_TRUE(host.warnings_shown().empty());
  EXPECT_EQ(host.rows()[1].count, "1");
}

}  // namespace
}  // namespace plexaro::runs::testing
