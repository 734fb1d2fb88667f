// Each step of the road from the window's buttons against the console simulator: detect, load,
// match, import and group creation, with the dialogs answered as a technician would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "road_rig.h"
#include "road_support.h"

namespace plexaro::app::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Presses the window's buttons one step at a time and compares what the technician sees (status
// text, table rows, log lines, dialogs) with what the simulator then holds. Each test calls
// start_road first, because it creates the app and the simulator and fills in the connection
// fields. Import and group creation both work on the data left by a finished load and match, so
// those tests press btn_load_match before the button they are about. press_and_serve returns the
// final status and records the questions in asked, which keeps growing over the whole test.
std::string console_folder_text(const std::filesystem::path& folder) {
  std::string text = folder.generic_string();
  // generic_string() gives forward slashes on every platform, while the field shows the console's
  // Windows form: C:/a/b becomes C:\a\b.
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

TEST_F(RoadTest, DetectFillsTheFolderFieldAndAStoppedConsoleLeavesItAlone) {
  start_road();
  // start_road has already put the simulator's folder into the field. Overwriting it makes sure
  // that the value found afterwards comes from the detection.
  app->importexport_var->setText("C:\\before");
  EXPECT_EQ(press_and_serve(button("btn_auto_detect_dir")), "✅ 自動検出 完了");
  const std::string detected = console_folder_text(sim->importexport_dir());
  EXPECT_EQ(app->importexport_var->text().toStdString(), detected);
  EXPECT_TRUE(
      contains_block(log_lines(), {"", "importexportフォルダを自動検出しました: " + detected}));

  // Stops the console but keeps the sim object, so the same app now meets a port where the
  // connection fails.
  sim->stop();
  app->importexport_var->setText("C:\\kept");
  EXPECT_EQ(press_and_serve(button("btn_auto_detect_dir")), "⚠ 検出失敗");
  // The log puts an empty line before the message, and contains_block wants consecutive lines, so
  // the empty string is part of the block.
  std::vector<std::string> failed{""};
  failed.insert(failed.end(), kConnectFailedMessage.begin(), kConnectFailedMessage.end());
  EXPECT_TRUE(contains_block(log_lines(), failed));
  EXPECT_EQ(app->importexport_var->text().toStdString(), "C:\\kept");
  // A failed run has to release the buttons too, or the user could not try again.
  EXPECT_TRUE(buttons_enabled());
}

TEST_F(RoadTest, ColumnLoadAsksHeaderAndColumnsAndShowsTheWarnedRowInRed) {
  start_road();
  // Wash repeats ID 21; every type matches by itself, so only the layout questions come.
  const std::string path =
      write_columns(book_path("warned.xlsx"), {
                                                  {"Zeta Spot (16ch) 1", 11, 1, 1, "FOH"},
                                                  {"Zeta Wash (12ch) 1", 21, 2, 1, ""},
                                                  {"Zeta Wash (12ch) 2", 21, 2, 13, ""},
                                                  {"Zeta Wash (12ch) 3", 23, 2, 25, ""},
                                              });
  choose_workbook(path, false);
  EXPECT_EQ(press_and_serve(app->btn_load_match, column_answers()), "✅ 読み込み・照合 完了");

  // One question for the header row and five for the columns. A type question would make it seven.
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked[0].dialog, "integer_dialog");
  EXPECT_EQ(asked[0].text, "ヘッダー(列名)の行番号は?");
  const char* labels[] = {"Fixture名の列", "Fixture IDの列", "Universeの列", "Addressの列",
                          "設置場所の列(任意)"};
  // Every column question offers the same list, the sheet's labels and then "(なし)", even though
  // only the position is marked optional.
  std::vector<std::string> offered(kColumnLabels);
  offered.push_back("(なし)");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(asked[i + 1].text, std::string(labels[i]) + "を選んでください");
    EXPECT_EQ(asked[i + 1].options, offered);
  }

  const std::string warning = "ID重複あり: [21] (それぞれ2回以上登場)";
  const auto rows = table();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, "Zeta Spot");
  EXPECT_EQ(rows[0].ch, "16");
  EXPECT_EQ(rows[0].count, "1");
  EXPECT_EQ(rows[0].match, "OK: No.3 Zeta Spot / Acme / Standard / 16ch");
  EXPECT_NE(rows[0].colour, QColor("#c00000"));
  EXPECT_EQ(rows[1].label, "⚠ Zeta Wash");
  EXPECT_EQ(rows[1].ch, "12");
  // Rows that repeat an ID are still counted: 21, 21 and 23 make three.
  EXPECT_EQ(rows[1].count, "3");
  // The duplicate does not spoil the type match. The warning is appended to the OK text, and the
  // same wording returns in the warning window.
  EXPECT_EQ(rows[1].match, "OK: No.5 Zeta Wash / Acme / Basic / 12ch  ⚠ " + warning);
  EXPECT_EQ(rows[1].colour, QColor("#c00000"));

  const auto lines = log_lines();
  EXPECT_TRUE(contains_block(
      lines, {"", "シンプル形式として読み込みます: " + path, "---- 先頭数行のプレビュー ----"}));
  // Rows are numbered from 0 in the preview: title 0, empty row 1, labels 2. That is the number
  // column_answers() gives for the header row.
  EXPECT_TRUE(contains_line(lines, "[行 2] ['機材名', 'FID', 'Univ', 'Addr', '設置場所']"));
  EXPECT_TRUE(
      contains_block(lines, {"", "合計 4 件のFixtureを読み取りました。",
                             "==== 機材種類ごとの台数 ====", "Zeta Spot: 1台", "Zeta Wash: 3台"}));

  // This window is not one of the questions press_and_serve answers, so it is still open after the
  // run and the test has to close it.
  QDialog* window = wait_for_dialog("warning_window");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("⚠ ID重複の警告"));
  EXPECT_EQ(window->findChild<QLabel*>("warning_label")->text().toStdString(),
            "以下の機材でFixture IDの重複が見つかりました:\n\n・Zeta Wash: " + warning);
  window->findChild<QPushButton*>("ok_button")->click();
  EXPECT_TRUE(process_until([&] { return open_dialogs("warning_window").empty(); }));
}

TEST_F(RoadTest, MatchAsksTheTypeQuestionsInCodePointOrderAndShowsEveryRow) {
  start_road();
  choose_workbook(write_columns(book_path("rig.xlsx"), column_rig_rows()), false);
  // Answers are used up in the order the questions come: the six for the layout first, then the
  // types.
  std::vector<Answer> answers = column_answers();
  for (const Answer& a : column_rig_type_answers()) answers.push_back(a);
  EXPECT_EQ(press_and_serve(app->btn_load_match, answers), "✅ 読み込み・照合 完了");

  ASSERT_EQ(asked.size(), 8u);
  // Indexes 0 to 5 are the layout questions. Hazer comes before ムービング because H has the lower code
  // point, although the workbook lists them the other way round.
  EXPECT_EQ(asked[6].text, "Excelの「Hazer」(2ch) は、MAのどのFixture Typeですか?");
  EXPECT_EQ(asked[7].text, "Excelの「ムービング」(20ch) は、MAのどのFixture Typeですか?");
  // The offer is the console's full library in listing order, not narrowed to types with 20
  // channels, with the skip option last.
  EXPECT_THAT(
      asked[7].options,
      ElementsAre("No.3 Zeta Spot / Acme / Standard / 16ch",
                  "No.4 Zeta Spot / Acme / Extended / 24ch", "No.5 Zeta Wash / Acme / Basic / 12ch",
                  "No.6 LED Par 64 / Generic / RGBW / 4ch",
                  "No.7 Moving Head / Acme / Standard / 20ch", "(スキップ)"));

  // The table keeps the workbook's order, unlike the questions, so the skipped Hazer stands last.
  std::vector<std::string> matches;
  for (const auto& row : table()) matches.push_back(row.label + " | " + row.match);
  EXPECT_THAT(matches, ElementsAre("Zeta Spot | OK: No.3 Zeta Spot / Acme / Standard / 16ch",
                                   "Zeta Wash | OK: No.5 Zeta Wash / Acme / Basic / 12ch",
                                   "ムービング | OK: No.7 Moving Head / Acme / Standard / 20ch",
                                   "Hazer | スキップ(未対応)"));
  const auto lines = log_lines();
  EXPECT_TRUE(contains_line(lines, "'Hazer' はスキップされました。"));
  EXPECT_TRUE(
      contains_line(lines, "'ムービング' -> 選択 [No.7 Moving Head / Acme / Standard / 20ch]"));
  EXPECT_TRUE(contains_line(lines, "'Zeta Wash' -> 名称完全一致 [No.5 Zeta Wash]"));
  EXPECT_TRUE(contains_block(lines, {"", "未解決のためXMLから除外: ['Hazer']"}));
  EXPECT_TRUE(contains_block(
      lines, {"", "読み込み・照合が完了しました。準備ができたら「Import実行」を押してください。"}));
  // The skipped type's records are gone; the others stay for the import.
  EXPECT_EQ(app->working_data().records().size(), 6u);
  // Hazer leaves no match behind, so three of the four types remain, with 3 + 2 + 1 = 6 records.
  EXPECT_EQ(app->working_data().type_matches().size(), 3u);
}

TEST_F(RoadTest, ImportAfterAUniverseBlockLoadPatchesTheConsole) {
  start_road();
  choose_workbook(write_universe_blocks(book_path("blocks.xlsx"), block_rig()), true);
  EXPECT_EQ(press_and_serve(app->btn_load_match), "✅ 読み込み・照合 完了");
  EXPECT_EQ(press_and_serve(app->btn_import), "✅ Import 完了");

  // The console counts addresses through all universes, 512 to each: 2.001 is expected as 512 + 1
  // = 513 and 2.101 as 613. The order of the fixtures is compared as well.
  EXPECT_THAT(sim->patched_fixtures(), ElementsAreArray(block_rig_patch()));
  // The file lands in the simulator's folder because start_road entered that folder in the
  // importexport field.
  const auto file = sim->importexport_dir() / "generated_patch.xml";
  EXPECT_TRUE(std::filesystem::exists(file));
  const auto lines = log_lines();
  EXPECT_TRUE(contains_block(lines, {"", "XMLを生成しました: " + file.string()}));
  EXPECT_TRUE(contains_line(lines, "送信: CD EditSetup"));
  EXPECT_TRUE(contains_line(lines, "送信: SelectDrive 1"));
  EXPECT_TRUE(contains_line(lines, "送信: Import \"generated_patch\" At Layers"));
  EXPECT_TRUE(contains_block(lines, {"", "Import処理が完了しました。"}));
  // The simulator may notice the closed connection a little after the run ends, hence a wait
  // instead of a plain check.
  EXPECT_TRUE(sim->wait_until_no_connections());
}

TEST_F(RoadTest, GroupsAfterALoadAreStoredAtFreeNumbers) {
  // Occupying 1 and 3 leaves a gap at 2, so the test tells filling free numbers from numbering on
  // after the highest.
  start_road(ConsoleSim::Options{}.with_groups({{1, "Old"}, {3, "Keep"}}));
  choose_workbook(write_universe_blocks(book_path("blocks.xlsx"), block_rig()), true);
  EXPECT_EQ(press_and_serve(app->btn_load_match), "✅ 読み込み・照合 完了");
  // Nothing has been imported here: the plan for the groups comes from the loaded workbook alone.
  EXPECT_EQ(press_and_serve(app->btn_create_groups), "✅ Group作成 完了");

  // Five planned groups take the free numbers in plan order: 2, then 4 to 7 past the occupied 3.
  std::vector<StoredGroup> expected = block_rig_groups({2, 4, 5, 6, 7});
  expected.insert(expected.begin(), StoredGroup{1, "Old", {}});
  // With Old in front the numbers run 1, 2, 4, 5, 6, 7, so index 2 is the place for 3. Both old
  // groups must come through with their names and empty member lists.
  expected.insert(expected.begin() + 2, StoredGroup{3, "Keep", {}});
  EXPECT_THAT(sim->groups(), ElementsAreArray(expected));
  const auto lines = log_lines();
  EXPECT_TRUE(
      contains_block(lines, {"", "使用中のGroup番号を取得しています...", "使用中: [1, 3]"}));
  // Second in the plan, so it gets the second free number, 4. Its two fixtures are spots 1 and 2.
  EXPECT_TRUE(contains_block(lines, {"", "-- Zeta Spot - FOH (2台) -> Group 4"}));
  EXPECT_TRUE(contains_block(lines, {"", "Group作成が完了しました。"}));
  EXPECT_TRUE(sim->wait_until_no_connections());
}

}  // namespace
}  // namespace plexaro::app::testing
