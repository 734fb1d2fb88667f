// "コンソールと照合" in the patch check window, against a simulator that already holds a patch:
// one workbook imported, then a second one that overlaps it checked against the console.
#include <QImage>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/preflight_window.h"
#include "patch/map/universe_map.h"
#include "road_support.h"

namespace plexaro::app::testing {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> column(const QTableWidget* table, int col) {
  std::vector<std::string> cells;
  for (int row = 0; row < table->rowCount(); ++row) {
    cells.push_back(table->item(row, col)->text().toStdString());
  }
  return cells;
}

class PreflightConsoleTest : public RoadTest {
 protected:
  // The console's patch: two spots in universe 1, two pars at 2.001-2.008.
  void import_house_rig() {
    choose_workbook(write_universe_blocks(book_path("house.xlsx"),
                                          {{1, "FOH", {{"Zeta Spot", 16, {{1, 1}, {2, 17}}}}},
                                           {2, "", {{"LED Par 64", 4, {{11, 1}, {12, 5}}}}}}),
                    true);
    ASSERT_EQ(press_and_serve(app->btn_load_match), "✅ 読み込み・照合 完了") << log_contents();
    ASSERT_EQ(press_and_serve(app->btn_import), "✅ Import 完了") << log_contents();
  }

  // Spot 1 as on the console, Spot 2 moved to 1.033, and a wash on 2.003-2.014 over both pars,
  // which this workbook lacks.
  PreflightWindow* open_check_of_second_rig() {
    choose_workbook(write_universe_blocks(book_path("second.xlsx"),
                                          {{1, "FOH", {{"Zeta Spot", 16, {{1, 1}, {2, 33}}}}},
                                           {2, "", {{"Zeta Wash", 12, {{21, 3}}}}}}),
                    true);
    EXPECT_EQ(press_and_serve(app->btn_load_match), "✅ 読み込み・照合 完了") << log_contents();
    app->btn_preflight->click();
    auto* window = app->root->findChild<PreflightWindow*>("preflight_window");
    EXPECT_NE(window, nullptr);
    if (window != nullptr) {
      EXPECT_TRUE(process_until([&] { return window->has_report(); }));
    }
    return window;
  }

  static bool run_console_check(PreflightWindow& window) {
    if (!window.start_console_check()) return false;
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    return process_until([&] { return !window.console_check_running(); });
  }
};

TEST_F(PreflightConsoleTest, FindsTheConsolesFixturesUnderTheSecondRigAndDrawsThemGrey) {
  start_road();
  import_house_rig();
  PreflightWindow* window = open_check_of_second_rig();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->headline().toStdString(), "✅ 問題は見つかりませんでした(3台、2ユニバース)。");
  ASSERT_TRUE(run_console_check(*window));

  EXPECT_EQ(window->console_line().toStdString(),
            "コンソールと照合: Excelの 3 台中 1 台は、すでにコンソールに同じ機材・同じアドレスで"
            "パッチされています(コンソール上の機材 4 台、うちExcelにないもの 2 台)。");
  EXPECT_EQ(window->headline().toStdString(),
            "⚠ エラー 2 件、警告 1 件が見つかりました(3台、2ユニバース)。");
  const QTableWidget* table = window->findings_table();
  EXPECT_THAT(column(table, 0), ElementsAre("エラー", "エラー", "警告"));
  EXPECT_THAT(column(table, 1), ElementsAre("コンソール上の既存機材とチャンネル重複",
                                            "コンソール上の既存機材とチャンネル重複",
                                            "コンソールに同じFixture IDの別機材"));
  EXPECT_THAT(column(table, 3),
              ElementsAre("2.003-2.014 / 2.001-2.004", "2.003-2.014 / 2.005-2.008", "1.033-1.048"));
  EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);

  // The saved map shows the console-only pars in grey, where the wash meets them in red.
  const auto png = appdata.dir() / "map.png";
  QString error;
  ASSERT_TRUE(window->save_png(QString::fromStdString(png.string()), &error))
      << error.toStdString();
  QImage image(QString::fromStdString(png.string()));
  ASSERT_FALSE(image.isNull());
  image = image.convertToFormat(QImage::Format_RGBA8888);
  const auto layout = patch::layout_map(window->report());
  const auto colour_at = [&](std::int64_t universe, std::int64_t channel) {
    const patch::Rect r = *layout.slot_rect(universe, channel);
    return image.pixelColor(r.x + r.w - 3, r.y + r.h - 3);
  };
  const QColor grey(patch::kConsoleColour.r, patch::kConsoleColour.g, patch::kConsoleColour.b);
  const QColor red(patch::kSharedColour.r, patch::kSharedColour.g, patch::kSharedColour.b);
  EXPECT_EQ(colour_at(2, 1), grey);
  EXPECT_EQ(colour_at(2, 2), grey);
  EXPECT_EQ(colour_at(2, 4), red);
  EXPECT_EQ(colour_at(2, 8), red);
  EXPECT_NE(colour_at(2, 12), grey);
  EXPECT_NE(colour_at(1, 20), grey);  // the console's Spot 2 is in the workbook, not drawn

  // One conversation of its own: the two listings, then the connection closed.
  EXPECT_TRUE(sim->wait_until_no_connections());
  const auto received = sim->received_lines();
  ASSERT_GE(received.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(received.end() - 3, received.end()),
              ElementsAre("Login administrator ***", "List Fixture", "List FixtureType"));

  // The console stopped: the four lines in the window, no error box, the check as it was.
  sim.reset();
  ASSERT_TRUE(run_console_check(*window));
  EXPECT_EQ(window->console_line().toStdString(),
            kConnectFailedMessage[0] + "\n" + kConnectFailedMessage[1] + "\n" +
                kConnectFailedMessage[2] + "\n" + kConnectFailedMessage[3]);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(window->findings_table()->rowCount(), 3);
  EXPECT_TRUE(window->findChild<QPushButton*>("preflight_console_check")->isEnabled());
}

}  // namespace
}  // namespace plexaro::app::testing
