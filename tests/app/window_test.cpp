// The main window: its texts and frames, the result table and the button checks.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app_fixture.h"
#include "platform/platform.h"

namespace plexaro::app::testing {
namespace {

using addresslist::AddressRecord;

// Looks at the started window from outside: its texts and sizes, which controls a run disables,
// what the buttons refuse, and how records turn into table rows. Table tests put records into
// working_data() first and then refresh the table, since the rows are built from them. Updates
// come either from a second thread through run_host(), as a run would send them, or directly on
// the window's thread. Geometry is measured only after the window was shown and its events
// processed.
class WindowTest : public AppTest {
 protected:
  void SetUp() override { start(); }

  // Returns null when no button has the text. A second match fails the test but does not stop it,
  // and the later button is then returned.
  QPushButton* button_with_text(const char* text) const {
    QPushButton* found = nullptr;
    for (QPushButton* b : app->root->findChildren<QPushButton*>()) {
      if (b->text() == QString::fromUtf8(text)) {
        EXPECT_EQ(found, nullptr) << "two buttons read " << text;
        found = b;
      }
    }
    return found;
  }

  static AddressRecord record(const std::string& type, std::optional<std::int64_t> ch,
                              std::int64_t id) {
    AddressRecord r;
    r.fixture_name_raw = type;
    r.type_name = type;
    r.channel_count = ch;
    r.fixture_id = id;
    return r;
  }
};

TEST_F(WindowTest, TitleFramesAndButtons) {
  EXPECT_EQ(app->root->windowTitle(), QStringLiteral("Plexaro - MA2 アドレス表 自動パッチツール"));
  EXPECT_EQ(app->root->size(), QSize(900, 650));
  // The layout must fit the initial size, or the platform opens the window taller than asked.
  EXPECT_LE(app->root->minimumSizeHint().height(), 650);

  std::vector<std::string> frames;
  // The titles are compared as a full list, so an extra frame, a missing one or another order
  // fails.
  for (QGroupBox* box : app->root->findChildren<QGroupBox*>())
    frames.push_back(box->title().toStdString());
  EXPECT_EQ(frames, (std::vector<std::string>{"MA2onPC 接続設定", "アドレス表(Excel)",
                                              "読み込み結果", "任意の追加操作", "ログ"}));

  for (const char* text : {"フォルダを選択", "MA2から自動検出", "設定を保存", "ファイルを選択",
                           "読み込み・照合", "Import実行", "Group自動作成"}) {
    EXPECT_NE(button_with_text(text), nullptr) << text;
  }
  // The text must belong to the very button the window keeps as a member, as the other tests click
  // those members.
  EXPECT_EQ(button_with_text("読み込み・照合"), app->btn_load_match);
  EXPECT_EQ(button_with_text("Import実行"), app->btn_import);
  EXPECT_EQ(button_with_text("Group自動作成"), app->btn_create_groups);

  std::vector<std::string> labels;
  for (QLabel* l : app->root->findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
  // A superset is enough here, since the window may hold further labels.
  EXPECT_THAT(labels,
              ::testing::IsSupersetOf(std::vector<std::string>{
                  "IPアドレス", "ポート", "ユーザー名", "パスワード", "importexportフォルダ", "→",
                  "※ 事前にMA2onPCを起動し、Setup > Console > Global Settings > Telnet を 'Login "
                  "Enabled' にしてください"}));
  EXPECT_EQ(app->format_simple->text(), QStringLiteral("シンプル形式(列マッピング)"));
  EXPECT_EQ(app->format_tamsa->text(), QStringLiteral("Tamsa形式(ユニバースブロック)"));
  EXPECT_EQ(app->format_var(), QStringLiteral("simple"));
  app->format_tamsa->click();
  EXPECT_EQ(app->format_var(), QStringLiteral("tamsa"));
  // The snapshot must follow the radio button that was just clicked, not the format at the start.
  EXPECT_EQ(app->_take_snapshot().format, "tamsa");
  EXPECT_EQ(app->status_var, QString());

  QTreeWidgetItem* header = app->tree->headerItem();
  EXPECT_EQ(header->text(0), QStringLiteral("機材名(Excel)"));
  EXPECT_EQ(header->text(1), QStringLiteral("ch数(Excel)"));
  EXPECT_EQ(header->text(2), QStringLiteral("台数"));
  EXPECT_EQ(header->text(3), QStringLiteral("照合"));
  EXPECT_EQ(app->tree->columnWidth(0), 200);
  EXPECT_EQ(app->tree->columnWidth(1), 80);
  EXPECT_EQ(app->tree->columnWidth(2), 80);
  EXPECT_FALSE(app->log_text->isReadOnly());
}

TEST_F(WindowTest, SetBusyDisablesExactlyTheThreeActionButtons) {
  app->_set_busy(true, QStringLiteral("⏳ x"));
  for (QPushButton* b : app->root->findChildren<QPushButton*>()) {
    const bool action =
        b == app->btn_load_match || b == app->btn_import || b == app->btn_create_groups;
    // Compares both ways: the three action buttons must be off and every other button must stay
    // on.
    EXPECT_EQ(b->isEnabled(), !action) << b->text().toStdString();
  }
  for (QLineEdit* e : app->root->findChildren<QLineEdit*>()) EXPECT_TRUE(e->isEnabled());
  EXPECT_TRUE(app->format_simple->isEnabled());
  EXPECT_TRUE(app->format_tamsa->isEnabled());
}

TEST_F(WindowTest, ButtonChecksShowTheirErrorBoxAndStartNothing) {
  const std::string bad_path = "有効なExcelファイルを選択してください。";
  // Empty path.
  app->btn_load_match->click();
  // A path where nothing exists (any more).
  const auto deleted = appdata.dir() / "gone.xlsx";
  // Written and removed again, so the path has a valid name and an existing folder and only the
  // file itself is missing.
  write_file(deleted, "x");
  std::filesystem::remove(deleted);
  app->excel_path->setText(QString::fromStdU16String(deleted.u16string()));
  app->btn_load_match->click();
  app->btn_import->click();
  app->btn_create_groups->click();

  // One box for each of the four clicks, in the order of the clicks; the texts below rely on that
  // order.
  ASSERT_EQ(boxes.size(), 4u);
  for (const ShownBox& box : boxes) {
    EXPECT_EQ(box.kind, MessageBoxKind::Error);
    EXPECT_EQ(box.title, "エラー");
  }
  EXPECT_EQ(boxes[0].text, bad_path);
  EXPECT_EQ(boxes[1].text, bad_path);
  EXPECT_EQ(boxes[2].text, "先にMA突き合わせを行ってください。");
  EXPECT_EQ(boxes[3].text, "先にExcel読み込み・Importを行ってください。");
  // No run started: nothing becomes busy.
  QApplication::processEvents();
  // Checked after the events were processed, so that a run that had only queued its busy state
  // would show up here.
  EXPECT_EQ(app->status_var, QString());
  EXPECT_TRUE(app->btn_load_match->isEnabled());
}

TEST_F(WindowTest, ImportAndCheckRefuseWithoutRecordsEvenWhenMatchesRemain) {
  // As after a failed load that followed a matched one: the matches stay, the records are gone.
  app->working_data().set_type_matches(
      {{"Spot", console::FixtureTypeEntry{3, "Zeta Spot", "", "", "", ""}}});
  app->btn_import->click();
  app->btn_preflight->click();

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "エラー");
  EXPECT_EQ(boxes[0].text, "先にMA突き合わせを行ってください。");
  EXPECT_EQ(boxes[1].title, "エラー");
  EXPECT_EQ(boxes[1].text, "先にExcelを読み込んでください。");
  QApplication::processEvents();
  EXPECT_EQ(app->status_var, QString());
  EXPECT_TRUE(app->root->findChildren<QWidget*>("preflight_window").isEmpty());
}

TEST_F(WindowTest, ResultTableRowsMatchUpdatesAndKeysInTableOrder) {
  // "Spot" comes twice, with 16 and then 20 channels, and "Wash" has no channel count and carries
  // a warning.
  app->working_data().set_records_and_warnings(
      {record("Spot", 16, 1), record("Wash", std::nullopt, 2), record("Spot", 20, 3)},
      {{"Wash", "ID 2 が重複"}});
  app->run_host().refresh_tree_counts();
  std::vector<std::string> keys;
  // A run works on a thread of its own, so these calls must reach the table from outside the
  // window's thread.
  std::thread run([&] {
    keys = app->run_host().tree_type_names();
    app->run_host().update_tree_match("Wash", "スキップ(未対応)");
    app->run_host().update_tree_match("Spot", "OK: No.3 Spot");
    app->run_host().update_tree_match("Missing", "ignored");
  });
  // The window's thread has to keep handling events while the other thread works; joining first
  // could leave each waiting for the other. Spot is updated after Wash, so once its text is there
  // the Wash row can be checked too.
  process_until([&] {
    return app->tree->topLevelItem(0) != nullptr &&
           app->tree->topLevelItem(0)->text(3) == QStringLiteral("OK: No.3 Spot");
  });
  run.join();
  // The keys are the plain type names in order of first appearance. The warning mark of the Wash
  // row is for display only and must not get into them.
  EXPECT_EQ(keys, (std::vector<std::string>{"Spot", "Wash"}));

  ASSERT_EQ(app->tree->topLevelItemCount(), 2);
  QTreeWidgetItem* spot = app->tree->topLevelItem(0);
  QTreeWidgetItem* wash = app->tree->topLevelItem(1);
  EXPECT_EQ(spot->text(0), QStringLiteral("Spot"));
  // The first record of a type sets the channel count shown, here 16 and not 20, while the next
  // column counts both records.
  EXPECT_EQ(spot->text(1), QStringLiteral("16"));
  EXPECT_EQ(spot->text(2), QStringLiteral("2"));
  EXPECT_EQ(spot->textAlignment(1), Qt::AlignCenter);
  EXPECT_EQ(wash->text(0), QStringLiteral("⚠ Wash"));
  EXPECT_EQ(wash->text(1), QStringLiteral("-"));
  // The match text comes first and the warning follows it, so an update does not wipe out the
  // warning.
  EXPECT_EQ(wash->text(3), QStringLiteral("スキップ(未対応)  ⚠ ID 2 が重複"));
  EXPECT_EQ(wash->foreground(0).color(), QColor("#c00000"));
  EXPECT_NE(spot->foreground(0).color(), QColor("#c00000"));

  // A new load replaces every row.
  app->working_data().set_records_and_warnings({record("Beam", 8, 1)}, {});
  app->_refresh_tree_counts();
  ASSERT_EQ(app->tree->topLevelItemCount(), 1);
  // The new row starts as unchecked; no match text of the old rows is carried over.
  EXPECT_EQ(app->tree->topLevelItem(0)->text(3), QStringLiteral("未確認"));
}

TEST_F(WindowTest, ResultTableShowsExactlySixWholeRows) {
  // Latin, Japanese and warned rows are drawn in different fonts; each must fit whole.
  app->working_data().set_records_and_warnings(
      {record("Spot", 16, 1), record("ムービングスポット", 16, 2), record("Wash", 8, 3),
       record("LED Par", 8, 4), record("ヘイザー", 2, 5), record("Beam", 20, 6),
       record("Strobe", 4, 7)},
      {{"LED Par", "ID重複あり: [4] (それぞれ2回以上登場)"}});
  app->_refresh_tree_counts();
  // Long match texts in some of the rows, so that the heights are measured with filled cells.
  for (const char* name : {"Spot", "Wash", "Beam", "Strobe"}) {
    app->_update_tree_match(name, "OK: No.3 Zeta Spot / Acme / Standard / 16ch");
  }
  app->root->show();
  // Row rectangles and the viewport height are settled only once the shown window has been laid
  // out.
  QApplication::processEvents();
  ASSERT_EQ(app->tree->topLevelItemCount(), 7);
  const int viewport_height = app->tree->viewport()->height();
  for (int i = 0; i < 6; ++i) {
    // bottom() of a QRect is its last pixel row inside. In a viewport 120 pixels high the rows 0
    // to 119 are visible, so a whole row ends at 119 at the latest.
    EXPECT_LE(app->tree->visualItemRect(app->tree->topLevelItem(i)).bottom(), viewport_height - 1)
        << i;
  }
  // The seventh row must begin below the visible part, which together with the loop above means
  // exactly six rows and no cut-off piece of another.
  EXPECT_GE(app->tree->visualItemRect(app->tree->topLevelItem(6)).top(), viewport_height);
}

}  // namespace
}  // namespace plexaro::app::testing

namespace plexaro::app::testing {
namespace {

// The workbook dialog opens where the last workbook lies; before any, or when its folder is
// gone, in the user's documents (never the program's own folder).
TEST_F(WindowTest, WorkbookDialogOpensInTheLastWorkbooksFolder) {
  const QString documents =
      QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  // No workbook path has been entered yet, so the documents folder is the answer.
  EXPECT_EQ(app->_workbook_dialog_folder(), documents);

  // A space and Japanese letters in the name check that the path survives the way from file system
  // to UTF-8 to QString and back.
  const std::filesystem::path folder = appdata.dir() / "ツアー 2026";
  std::filesystem::create_directories(folder);
  // patch.xlsx itself is never created; the folder alone has to exist.
  const QString workbook = QString::fromStdString(platform::utf8_from_path(folder / "patch.xlsx"));
  app->excel_path->setText(QDir::toNativeSeparators(workbook));
  EXPECT_EQ(app->_workbook_dialog_folder(),
            QDir::toNativeSeparators(QString::fromStdString(platform::utf8_from_path(folder))));

  // The parent now reads "patch.xlsx-gone", which does not exist, so the dialog goes back to the
  // documents folder and not to the nearest folder that is still there.
  app->excel_path->setText(QDir::toNativeSeparators(workbook + "-gone/patch.xlsx"));
  EXPECT_EQ(app->_workbook_dialog_folder(), documents);
}

}  // namespace
}  // namespace plexaro::app::testing
