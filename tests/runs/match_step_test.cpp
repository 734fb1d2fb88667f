// The match step against the console simulator: every outcome, the type questions, a console
// without types and a console that is not running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runs/runs.h"
#include "scripted_host.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The log from the match step's first line on.
std::vector<std::string> match_part(const ScriptedHost& host) {
  // Drops the load's own lines, which contain the temporary path. The result starts one line
  // earlier than the text searched for, to include the blank separator; that is possible because
  // the load has logged its lines before. Without a match step the result is empty, and the
  // comparison in the test fails.
  const auto& log = host.log();
  auto it = std::find(log.begin(), log.end(), "MA2に接続してFixture Type一覧を取得しています...");
  if (it == log.end()) return {};
  return std::vector<std::string>(it - 1, log.end());
}

// Closes the log of each run here that reaches the match step, whether or not the console
// answered, so it says nothing about success; the status line does.
constexpr const char* kCompletion =
    "読み込み・照合が完了しました。準備ができたら「Import実行」を押してください。";

// Seven workbook types cover the outcomes. Names equal but for case match at once; ZETA SPOT fits
// two console types, and its 16 channels select No.3 over the 24 of No.4; Par64 is taken by
// similarity alone. Spot with 20 channels fits neither Zeta Spot, and beam and ムービング resemble
// nothing, so these three are asked.
TEST(MatchStep, EveryOutcomeInCodePointOrderWithQuestionsAndExclusions) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  // Workbook order differs from code-point order on purpose.
  const std::string path =
      write_universe_blocks(dir.file("rig.xlsx"), {{1,
                                                    "FOH",
                                                    {{"ムービング", 8, {{1, 1}}},
                                                     {"beam", 12, {{2, 9}}},
                                                     {"Zeta Wash", 12, {{3, 21}}},
                                                     {"Spot", 20, {{4, 33}}},
                                                     {"ZETA SPOT", 16, {{5, 53}, {6, 69}}},
                                                     {"Par64", 4, {{7, 85}}},
                                                     {"zeta wash", 12, {{8, 89}}}}}});
  ScriptedHost host;
  // Answers are used up in the order of the questions, which is code-point order (Spot, beam,
  // ムービング) and not the order of the workbook. The second and third show that closing the dialog
  // and choosing "(スキップ)" have the same effect.
  host.answer_choice("No.4 Zeta Spot / Acme / Extended / 24ch");  // Spot
  host.answer_choice(std::nullopt);                               // beam: dialog closed
  host.answer_choice("(スキップ)");                               // ムービング
  FieldSnapshot snapshot = load_snapshot(path, "tamsa");
  snapshot.port = port_field(std::to_string(sim.port()));
  load_and_match_worker(host, snapshot);

  // Code-point order puts capitals before small letters and both before Japanese: "ZETA SPOT"
  // precedes "Zeta Wash" because E sorts before e, and "zeta wash" comes after "beam".
  EXPECT_THAT(
      match_part(host),
      ElementsAre("", "MA2に接続してFixture Type一覧を取得しています...",
                  "MA2から 4 件のFixture Typeを取得しました。",
                  "'Par64' -> 名称類似(score=2) [No.6 LED Par 64]",
                  "'Spot' -> 選択 [No.4 Zeta Spot / Acme / Extended / 24ch]",
                  "'ZETA SPOT' -> 名称類似(score=4)+ch数一致 [No.3 Zeta Spot / 16ch]",
                  "'Zeta Wash' -> 名称完全一致 [No.5 Zeta Wash]", "'beam' はスキップされました。",
                  "'zeta wash' -> 名称完全一致 [No.5 Zeta Wash]",
                  "'ムービング' はスキップされました。", "",
                  "未解決のためXMLから除外: ['beam', 'ムービング']", "", "照合が完了しました。", "",
                  kCompletion));

  // Each question offers every console type, not just the likely ones, with maker, mode and
  // channel count to tell the two Zeta Spots apart. The skip option comes last.
  const std::vector<std::string> all_types = {
      "No.3 Zeta Spot / Acme / Standard / 16ch", "No.4 Zeta Spot / Acme / Extended / 24ch",
      "No.5 Zeta Wash / Acme / Basic / 12ch", "No.6 LED Par 64 / Generic / RGBW / 4ch",
      "(スキップ)"};
  ASSERT_EQ(host.choice_questions().size(), 3u);
  EXPECT_EQ(host.choice_questions()[0].text,
            "Excelの「Spot」(20ch) は、MAのどのFixture Typeですか?");
  EXPECT_EQ(host.choice_questions()[1].text,
            "Excelの「beam」(12ch) は、MAのどのFixture Typeですか?");
  EXPECT_EQ(host.choice_questions()[2].text,
            "Excelの「ムービング」(8ch) は、MAのどのFixture Typeですか?");
  for (const auto& q : host.choice_questions()) EXPECT_EQ(q.options, all_types);

  const auto matches = host.working_data().type_matches();
  // Seven types less the two skipped ones; a skipped type gets no entry at all, not an empty one.
  EXPECT_EQ(matches.size(), 5u);
  // Two workbook types standing for one console type both map to it.
  EXPECT_EQ(matches.at("Zeta Wash"), kZetaWash);
  EXPECT_EQ(matches.at("zeta wash"), kZetaWash);
  EXPECT_EQ(matches.at("Spot").No, 4);
  // Skipping a type also removes its fixtures from the records: eight were loaded, and beam and
  // ムービング had one each, which leaves six.
  for (const auto& r : host.working_data().records()) {
    EXPECT_NE(r.type_name, "beam");
    EXPECT_NE(r.type_name, "ムービング");
  }
  EXPECT_EQ(host.working_data().records().size(), 6u);

  std::vector<std::string> match_column;
  // The table keeps its seven rows in workbook order, although matching went in code-point order
  // and two of the types no longer have records.
  for (const auto& row : host.rows()) match_column.push_back(row.key + " = " + row.match);
  EXPECT_THAT(match_column, ElementsAre("ムービング = スキップ(未対応)", "beam = スキップ(未対応)",
                                        "Zeta Wash = OK: No.5 Zeta Wash / Acme / Basic / 12ch",
                                        "Spot = OK: No.4 Zeta Spot / Acme / Extended / 24ch",
                                        "ZETA SPOT = OK: No.3 Zeta Spot / Acme / Standard / 16ch",
                                        "Par64 = OK: No.6 LED Par 64 / Generic / RGBW / 4ch",
                                        "zeta wash = OK: No.5 Zeta Wash / Acme / Basic / 12ch"));
  EXPECT_EQ(host.status(), "✅ 読み込み・照合 完了");
  EXPECT_FALSE(host.busy());
  // One conversation, listing only.
  EXPECT_THAT(sim.received_lines(), ElementsAre("Login administrator ***", "List FixtureType"));
}

// An empty list that was read properly is a valid answer from the console. The questions are still
// asked, with skip as the only option, and the run ends with ✅ even though no type matched and no
// record is left.
TEST(MatchStep, ConsoleWithoutTypesAsksSkipOnlyAndExcludesEveryType) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir, "# no fixture types\n"));
  const std::string path = write_universe_blocks(
      dir.file("rig.xlsx"), {{1, "", {{"Wash", 12, {{1, 1}}}, {"Spot", 16, {{2, 13}, {3, 29}}}}}});
  ScriptedHost host;
  host.answer_choices({"(スキップ)", "(スキップ)"});
  FieldSnapshot snapshot = load_snapshot(path, "tamsa");
  snapshot.port = port_field(std::to_string(sim.port()));
  load_and_match_worker(host, snapshot);

  EXPECT_THAT(
      match_part(host),
      ElementsAre("", "MA2に接続してFixture Type一覧を取得しています...",
                  "MA2から 0 件のFixture Typeを取得しました。", "'Spot' はスキップされました。",
                  "'Wash' はスキップされました。", "", "未解決のためXMLから除外: ['Spot', 'Wash']",
                  "", "照合が完了しました。", "照合が1件も成立しませんでした。", "", kCompletion));
  for (const auto& q : host.choice_questions()) EXPECT_THAT(q.options, ElementsAre("(スキップ)"));
  EXPECT_TRUE(host.working_data().records().empty());
  for (const auto& row : host.rows()) EXPECT_EQ(row.match, "スキップ(未対応)");
  EXPECT_EQ(host.status(), "✅ 読み込み・照合 完了");
}

// A console type wider than a universe is matched as any other, and the step says at once that
// it cannot be patched: the import would refuse it.
TEST(MatchStep, SaysWhenTheMatchedTypeIsWiderThanAUniverse) {
  // Pixel Wall needs 30000 channels where a universe has 512. Both names match exactly, so the
  // host gets no scripted answers.
  TempDir dir;
  ConsoleSim sim(
      sim_options(dir, "8|Pixel Wall|PW|Acme|AC|30000|Full\n5|Zeta Wash|ZW|Acme|AC|12|Basic\n"));
  const std::string path = write_universe_blocks(
      dir.file("rig.xlsx"),
      {{1, "", {{"Zeta Wash", 12, {{1, 1}}}, {"Pixel Wall", 30000, {{2, 13}}}}}});
  ScriptedHost host;
  FieldSnapshot snapshot = load_snapshot(path, "tamsa");
  snapshot.port = port_field(std::to_string(sim.port()));
  load_and_match_worker(host, snapshot);

  EXPECT_THAT(match_part(host),
              ElementsAre("", "MA2に接続してFixture Type一覧を取得しています...",
                          "MA2から 2 件のFixture Typeを取得しました。",
                          "'Pixel Wall' -> 名称完全一致 [No.8 Pixel Wall]",
                          "'Pixel Wall' (No.8 Pixel Wall) のDMXFootprint 30000ch は1ユニバースの"
                          "512chを超えるため、パッチできません。",
                          "'Zeta Wash' -> 名称完全一致 [No.5 Zeta Wash]", "",
                          "照合が完了しました。", "", kCompletion));
  // The message about the width is only a notice: Pixel Wall stays among the matches next to Zeta
  // Wash.
  EXPECT_EQ(host.working_data().type_matches().size(), 2u);
}

// The first load matches against a running simulator, whose life ends with the inner block. The
// second load then has to drop that match instead of carrying it over.
TEST(MatchStep, SecondLoadWithConsoleStoppedLeavesNoMatchesAndSaysConnectionError) {
  TempDir dir;
  const std::string path = write_universe_blocks(dir.file("rig.xlsx"),
                                                 {{1, "", {{"Zeta Wash", 12, {{1, 1}, {2, 13}}}}}});
  ScriptedHost host;
  FieldSnapshot snapshot = load_snapshot(path, "tamsa");
  {
    ConsoleSim sim(sim_options(dir));
    snapshot.port = port_field(std::to_string(sim.port()));
    load_and_match_worker(host, snapshot);
    ASSERT_EQ(host.working_data().type_matches().size(), 1u);
  }
  // A fresh host keeps the first run's log and events out of the checks. The earlier matches are
  // copied into it, since the test would otherwise prove nothing about clearing them.
  ScriptedHost second;
  second.working_data().set_type_matches(host.working_data().type_matches());
  // A port with no listener makes the connection itself fail, unlike a port text that is no
  // number. The status tells the two apart: "⚠ 接続エラー" here, "⚠ エラー発生" there.
  snapshot.port = port_field(std::to_string(test_support::unused_port()));
  load_and_match_worker(second, snapshot);

  std::vector<std::string> expected = {"", "MA2に接続してFixture Type一覧を取得しています..."};
  expected.insert(expected.end(), kConnectFailedLines.begin(), kConnectFailedLines.end());
  expected.insert(expected.end(), {"照合が1件も成立しませんでした。", "", kCompletion});
  EXPECT_THAT(match_part(second), ElementsAreArray(expected));
  // The matches are cleared but both records stay: fixtures are excluded only when their type was
  // skipped, not when the console could not be asked.
  EXPECT_TRUE(second.working_data().type_matches().empty());
  EXPECT_EQ(second.working_data().records().size(), 2u);
  for (const auto& row : second.rows()) EXPECT_EQ(row.match, "スキップ(未対応)");
  EXPECT_EQ(second.status(), "⚠ 接続エラー");
  EXPECT_FALSE(second.busy());
}

}  // namespace
}  // namespace plexaro::runs::testing
