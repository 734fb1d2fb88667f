// Names of megabytes, from a workbook or the console, in the choice dialog, the result table and
// the warning window: shown shortened, answered and kept whole, and the UI thread never held up.
// The longest pause of the UI thread is measured as bench/app_responsiveness_bench.cpp does: a
// 10 ms timer on the UI thread and the longest gap between two of its ticks.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/display_text.h"
#include "app_fixture.h"
#include "choice_view.h"

namespace plexaro::app::testing {
namespace {

// Shaping a name of megabytes on the UI thread held it for seconds (1 MB) to minutes (10 MB);
// shortened, the longest pause is a few tens of milliseconds. The limit sits between the two
// with room for a sanitizer build on a loaded two-core machine, so it tells the fault from
// the mend without timing the mend itself: that figure is printed for the record.
constexpr double kLongestPauseMs = 1000;

class PauseMeter {
 public:
  PauseMeter() {
    ticker_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      longest_ms_ = std::max(longest_ms_, static_cast<double>(since_.nsecsElapsed()) / 1e6);
      since_.restart();
    });
    since_.start();
    ticker_.start(10);
  }
  double longest_ms() const { return longest_ms_; }

 private:
  QTimer ticker_;
  QElapsedTimer since_;
  double longest_ms_ = 0;
};

const std::string kHuge(10'000'000, 'W');

std::size_t chars(const QString& text) { return static_cast<std::size_t>(text.toUcs4().size()); }

class LongNamesTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    app->root->show();
  }
};

TEST_F(LongNamesTest, ChoiceDialogShowsShortenedTextsAndGivesTheFullOption) {
  // 39 options, as the console's library offers them, one of them a name of 10 MB.
  std::vector<std::string> options;
  for (int i = 1; i <= 38; ++i)
    options.push_back("No." + std::to_string(i) + " Type " + std::to_string(i));
  options.insert(options.begin() + 5, "No.99 " + kHuge + " / Acme / 16ch");
  const std::string question = "Excelの「" + kHuge + "」(16ch) は、MAのどのFixture Typeですか?";

  PauseMeter meter;
  auto answer =
      std::async(std::launch::async, [&] { return app->run_host().ask_choice(question, options); });
  QDialog* dialog = wait_for_dialog("choice_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* label = dialog->findChild<QLabel*>("question_label");
  EXPECT_EQ(chars(label->text()), kDisplayChars);
  EXPECT_TRUE(label->text().endsWith(QStringLiteral("」(16ch) は、MAのどのFixture Typeですか?")));
  auto* list = choice_list(dialog);
  ASSERT_EQ(row_count(list), 39);
  const QModelIndex huge = list->model()->index(5, 0);
  EXPECT_EQ(chars(huge.data().toString()), kDisplayChars);
  EXPECT_TRUE(huge.data().toString().endsWith(QStringLiteral(" / Acme / 16ch")));
  EXPECT_EQ(huge.data(Qt::ToolTipRole).toString(), huge.data().toString());
  EXPECT_EQ(list->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
            QStringLiteral("No.1 Type 1"));
  // Twelve of 39 rows show, and the bar says so.
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

  choose_row(list, 5);
  dialog->findChild<QPushButton*>("ok_button")->click();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), std::optional<std::size_t>(5));
  process_until([] { return false; }, 50);
  std::printf("choice dialog with a 10 MB name: longest UI pause %.1f ms\n", meter.longest_ms());
  EXPECT_LT(meter.longest_ms(), kLongestPauseMs);
}

TEST_F(LongNamesTest, ResultTableAndWarningWindowShowShortenedNamesAndKeepTheFullKey) {
  const std::string type = "Spot " + kHuge;
  addresslist::AddressRecord a, b;
  a.type_name = a.fixture_name_raw = type;
  a.channel_count = 16;
  b.type_name = b.fixture_name_raw = "Wash";
  app->working_data().set_records_and_warnings({a, b},
                                               {{type, "ID重複あり: [1] (それぞれ2回以上登場)"}});
  const std::string match = "OK: No.3 " + kHuge + " / Acme / Standard / 16ch";

  PauseMeter meter;
  std::vector<std::string> keys;
  std::thread run([&] {
    app->run_host().refresh_tree_counts();
    keys = app->run_host().tree_type_names();
    app->run_host().update_tree_match(type, match);
    app->run_host().show_warning(
        "⚠ ID重複の警告",
        "以下の機材でFixture IDの重複が見つかりました:\n\n・" + type + ": ID重複あり");
  });
  QDialog* warning = wait_for_dialog("warning_window");
  run.join();
  ASSERT_NE(warning, nullptr);
  process_until([&] { return app->tree->topLevelItem(0)->text(3).startsWith("OK"); });
  process_until([] { return false; }, 50);

  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], type);
  ASSERT_EQ(app->tree->topLevelItemCount(), 2);
  QTreeWidgetItem* row = app->tree->topLevelItem(0);
  EXPECT_EQ(chars(row->text(0)), kDisplayChars);
  EXPECT_TRUE(row->text(0).startsWith(QStringLiteral("⚠ Spot WWW")));
  EXPECT_EQ(row->toolTip(0), row->text(0));
  EXPECT_EQ(chars(row->text(3)), kDisplayChars);
  EXPECT_TRUE(row->text(3).endsWith(QStringLiteral("⚠ ID重複あり: [1] (それぞれ2回以上登場)")));
  EXPECT_EQ(row->toolTip(3), row->text(3));
  const QString message = warning->findChild<QLabel*>("warning_label")->text();
  EXPECT_LE(chars(message), 3 * kDisplayChars);
  EXPECT_TRUE(message.endsWith(QStringLiteral("W: ID重複あり")));
  std::printf("table and warning window with a 10 MB name: longest UI pause %.1f ms\n",
              meter.longest_ms());
  EXPECT_LT(meter.longest_ms(), kLongestPauseMs);
}

TEST_F(LongNamesTest, ResultTableScrollsPastSixRowsAndShowsTheWholeMatchTextAsTooltip) {
  std::vector<addresslist::AddressRecord> records;
  for (int i = 0; i < 9; ++i) {
    addresslist::AddressRecord r;
    r.type_name = r.fixture_name_raw = "Type " + std::to_string(i);
    records.push_back(r);
  }
  app->working_data().set_records_and_warnings(
      records, {{"Type 8", "ID重複あり: [24] (それぞれ2回以上登場)"}});
  app->_refresh_tree_counts();
  app->_update_tree_match("Type 8", "OK: No.11 LED Par 64 / Lumen Works / 8ch / 8ch");
  // The view lays its rows out on a later pass of the event loop.
  EXPECT_TRUE(process_until([&] { return app->tree->verticalScrollBar()->isVisible(); }, 2000));
  EXPECT_EQ(app->tree->topLevelItem(8)->toolTip(3),
            QStringLiteral("OK: No.11 LED Par 64 / Lumen Works / 8ch / 8ch  ⚠ ID重複あり: [24] "
                           "(それぞれ2回以上登場)"));
  // Six rows or fewer: no bar.
  records.resize(6);
  app->working_data().set_records_and_warnings(records, {});
  app->_refresh_tree_counts();
  EXPECT_TRUE(process_until([&] { return !app->tree->verticalScrollBar()->isVisible(); }, 2000));
}

}  // namespace
}  // namespace plexaro::app::testing
