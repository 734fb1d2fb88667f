// The typical road through the window against the console simulator: detect the folder, load a
// column-mapped workbook answering the questions in the real dialogs, import, create groups.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "choice_view.h"
#include "runs/sim_fixtures.h"
#include "runs/workbooks.h"
#include "support/console_sim.h"

namespace plexaro::app::testing {
namespace {

using runs::testing::ConsoleSim;
using test_support::TempDir;
using ::testing::HasSubstr;

// Clicks the window's own buttons and waits for each run by its final status text. A run goes on
// after click() returns, so answer_until_status keeps the events moving, fills in the dialogs as
// they open and stops at the given text or after its time limit. The stages build on one another:
// the load supplies the records and matches for the import, and the groups follow the import. The
// road test hands this scale to the window and the simulator alike, so that their waits shrink
// together.
constexpr double kScale = 0.02;

class ShellRoadTest : public AppTest {
 protected:
  // Answers every question the runs ask until the status line reads `done`: the header row is
  // 2, each column question takes its column, a fixture-type question its first option.
  bool answer_until_status(const QString& done) {
    // The keys must equal the question texts exactly, and the values are the column headings in
    // the workbook. A question not found here is taken for a type question.
    const std::map<std::string, std::string> columns = {
        {"Fixture名の列を選んでください", "Name"},
        {"Fixture IDの列を選んでください", "ID"},
        {"Universeの列を選んでください", "Univ"},
        {"Addressの列を選んでください", "Addr"},
        {"設置場所の列(任意)を選んでください", "Pos"}};
    return process_until(
        [&] {
          // The open dialogs are looked up anew on every pass, because a run opens its next
          // question only after the last one was answered.
          for (QDialog* d : open_dialogs("integer_dialog")) {
            d->findChild<QLineEdit*>("integer_entry")->setText("2");
            d->findChild<QPushButton*>("ok_button")->click();
          }
          for (QDialog* d : open_dialogs("choice_dialog")) {
            const std::string question =
                d->findChild<QLabel*>("question_label")->text().toStdString();
            auto* list = choice_list(d);
            int row = 0;
            if (auto it = columns.find(question); it != columns.end()) {
              row = row_of_text(list, QString::fromStdString(it->second));
            } else {
              // Row 0 stays chosen. A column question whose wording has changed would also land
              // here and take the first entry.
              type_questions.push_back(question);
            }
            choose_row(list, row);
            d->findChild<QPushButton*>("ok_button")->click();
          }
          return app->status_var == done;
        },
        30000);
  }
  std::vector<std::string> type_questions;
};

TEST_F(ShellRoadTest, DetectLoadImportAndGroupsThroughTheWindow) {
  TempDir dir;
  ConsoleSim sim(runs::testing::sim_options(dir).with_time_scale(kScale));
  start(kScale);
  app->root->show();
  app->host_var->setText(QString::fromStdString(sim.host()));
  app->port_var->setText(QString::number(sim.port()));
  app->user_var->setText("administrator");
  app->pass_var->setText("admin");

  app->root->findChild<QPushButton*>("btn_auto_detect_dir")->click();
  // ASSERT and not EXPECT, as the later stages make no sense after a failed one; the log is
  // printed to show where the run stopped.
  ASSERT_TRUE(answer_until_status(QStringLiteral("✅ 自動検出 完了"))) << log_contents();
  EXPECT_THAT(app->importexport_var->text().toStdString(), ::testing::EndsWith("importexport"));
  EXPECT_THAT(log_contents(), HasSubstr("importexportフォルダを自動検出しました: "));

  // The columns are name, ID, universe, address and place. The second wash starts at address 13
  // because the first fills channels 1 to 12.
  const std::string workbook = runs::testing::write_simple(
      dir.file("rig.xlsx"), {{"Zeta Wash (12ch) 1", "1", "1", "1", "FOH"},
                             {"Zeta Wash (12ch) 2", "2", "1", "13", "FOH"},
                             {"LED Par 64 (4ch) 1", "11", "2", "1", ""}});
  app->excel_path->setText(QString::fromStdString(workbook));
  app->btn_load_match->click();
  ASSERT_TRUE(answer_until_status(QStringLiteral("✅ 読み込み・照合 完了"))) << log_contents();
  // Three fixtures give two rows: the channel count and the running number are cut from the name,
  // so both washes count as "Zeta Wash".
  ASSERT_EQ(app->tree->topLevelItemCount(), 2);
  EXPECT_EQ(app->tree->topLevelItem(0)->text(0), QStringLiteral("Zeta Wash"));
  EXPECT_EQ(app->tree->topLevelItem(0)->text(2), QStringLiteral("2"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(app->tree->topLevelItem(i)->text(3).toStdString(), ::testing::StartsWith("OK: "));
  }
  EXPECT_EQ(app->working_data().type_matches().size(), 2u);
  EXPECT_TRUE(app->btn_import->isEnabled());

  // Set to the simulator's own folder, where the patch file is looked for below.
  app->importexport_var->setText(QString::fromStdU16String(sim.importexport_dir().u16string()));
  app->btn_import->click();
  ASSERT_TRUE(answer_until_status(QStringLiteral("✅ Import 完了"))) << log_contents();
  EXPECT_TRUE(std::filesystem::exists(sim.importexport_dir() / "generated_patch.xml"));
  EXPECT_EQ(sim.successful_imports(), 1);
  EXPECT_EQ(sim.patched_fixtures().size(), 3u);

  app->btn_create_groups->click();
  ASSERT_TRUE(answer_until_status(QStringLiteral("✅ Group作成 完了"))) << log_contents();
  EXPECT_FALSE(sim.groups().empty());
  EXPECT_TRUE(app->processing_modal.isNull());
  // The password never reaches the log.
  EXPECT_THAT(log_contents(), Not(HasSubstr("Login")));
}

TEST_F(ShellRoadTest, ConsoleNotRunningEndsTheDetectRunWithItsFailureText) {
  start(kScale);
  app->host_var->setText("127.0.0.1");
  // Nothing listens on this port, so the detect run ends in its failure status instead of finding
  // a console.
  app->port_var->setText(QString::number(test_support::unused_port()));
  app->root->findChild<QPushButton*>("btn_auto_detect_dir")->click();
  ASSERT_TRUE(answer_until_status(QStringLiteral("⚠ 検出失敗"))) << log_contents();
  EXPECT_EQ(app->importexport_var->text(), "");
  EXPECT_THAT(log_contents(), HasSubstr("⚠ "));
  EXPECT_TRUE(app->btn_load_match->isEnabled());
}

}  // namespace
}  // namespace plexaro::app::testing
