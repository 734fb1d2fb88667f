// The whole road in one sitting, from a fresh per-user folder: settings saved, the folder
// detected, a universe-block and a column-mapped workbook loaded, matched and imported, then
// the groups created. The console ends up holding exactly what the last workbook describes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "road_rig.h"
#include "road_support.h"

namespace plexaro::app::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(RoadTest, TheWholeRoadFromAFreshUserFolder) {
  start_road(ConsoleSim::Options{}.with_groups({{2, "Existing"}}));
  ASSERT_FALSE(std::filesystem::exists(appdata.config()));
  app->importexport_var->clear();

  // Settings.
  button("btn_save_config")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxKind::Information);
  EXPECT_EQ(boxes[0].title, "保存完了");
  EXPECT_EQ(boxes[0].text, "接続設定を保存しました。");
  const std::string config = read_file(appdata.config());
  EXPECT_THAT(config, HasSubstr("\"host\": \"127.0.0.1\""));
  EXPECT_THAT(config, HasSubstr("\"port\": " + std::to_string(sim->port())));
  EXPECT_THAT(config, Not(HasSubstr("password")));
  EXPECT_EQ(store->held, std::optional<std::string>("admin"));

  // The folder, as the console names it.
  EXPECT_EQ(press_and_serve(button("btn_auto_detect_dir")), "✅ 自動検出 完了");
  std::string detected = sim->importexport_dir().generic_string();
  for (char& c : detected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(app->importexport_var->text().toStdString(), detected);
#ifndef _WIN32
  // The console gives a Windows path; off Windows the technician picks the same folder by hand.
  app->importexport_var->setText(QString::fromStdString(sim->importexport_dir().string()));
#endif

  // Universe blocks: every type matches by itself.
  choose_workbook(write_universe_blocks(book_path("blocks.xlsx"), block_rig()), true);
  EXPECT_EQ(press_and_serve(app->btn_load_match), "✅ 読み込み・照合 完了");
  EXPECT_EQ(press_and_serve(app->btn_import), "✅ Import 完了");
  EXPECT_THAT(sim->patched_fixtures(), ElementsAreArray(block_rig_patch()));

  // Columns: the layout questions, then the type questions.
  choose_workbook(write_columns(book_path("columns.xlsx"), column_rig_rows()), false);
  std::vector<Answer> answers = column_answers();
  for (const Answer& a : column_rig_type_answers()) answers.push_back(a);
  EXPECT_EQ(press_and_serve(app->btn_load_match, answers), "✅ 読み込み・照合 完了");
  EXPECT_EQ(press_and_serve(app->btn_import), "✅ Import 完了");
  EXPECT_THAT(sim->patched_fixtures(), ElementsAreArray(column_rig_patch()));
  EXPECT_EQ(sim->successful_imports(), 2);

  // Groups of the column rig, around the group the console had.
  EXPECT_EQ(press_and_serve(app->btn_create_groups), "✅ Group作成 完了");
  std::vector<StoredGroup> expected = column_rig_groups({1, 3, 4, 5, 6});
  expected.insert(expected.begin() + 1, StoredGroup{2, "Existing", {}});
  EXPECT_THAT(sim->groups(), ElementsAreArray(expected));

  EXPECT_TRUE(buttons_enabled());
  EXPECT_TRUE(sim->wait_until_no_connections());
  EXPECT_THAT(log_contents(), Not(HasSubstr("エラー: ")));
  // Nothing secret reaches the log: the login line is never printed.
  EXPECT_THAT(log_contents(), Not(HasSubstr("Login")));
}

}  // namespace
}  // namespace plexaro::app::testing
