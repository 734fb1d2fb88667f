// The question dialogs and the warning window, driven from a run's thread as the runs use them.
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_fixture.h"
#include "choice_view.h"

namespace plexaro::app::testing {
namespace {

// Asks questions from a second thread, as a run does, while the test thread plays both the UI
// thread and the user. The pattern is the same for each question: std::async calls ask_integer or
// ask_choice and blocks there, wait_for_dialog turns the event loop until the window shows, the
// test works its widgets by object name, and process_until turns the loop again until the future
// is ready. Only then may get() be called, because blocking the UI thread earlier would leave the
// asking thread without its answer. The warning window is posted instead and returns no answer.
class DialogsTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    app->root->show();
  }
};

TEST_F(DialogsTest, IntegerDialogReadsTheTextOrGivesTheInitialValue) {
  struct Case {
    const char* typed;
    bool press_return;
    std::int64_t expected;
  };
  const Case cases[] = {
      {" 12 ", false, 12}, {"-3", true, -3}, {"３", false, 3},    {"", true, 7},
      {"1.5", false, 7},   {"abc", true, 7}, {nullptr, false, 7},  // unchanged initial text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(unchanged)");
    auto answer = std::async(std::launch::async, [&] {
      return app->run_host().ask_integer("ヘッダー行", "ヘッダー(列名)の行番号は?", 7);
    });
    QDialog* dialog = wait_for_dialog("integer_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ヘッダー行"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* entry = dialog->findChild<QLineEdit*>("integer_entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("7"));
    if (c.typed) entry->setText(QString::fromUtf8(c.typed));
    if (c.press_return) {
      QTest::keyClick(entry, Qt::Key_Return);
    } else {
      auto* ok = dialog->findChild<QPushButton*>("ok_button");
      EXPECT_EQ(ok->text(), QStringLiteral("決定"));
      ok->click();
    }
    ASSERT_TRUE(process_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), c.expected);
    EXPECT_TRUE(process_until([&] { return open_dialogs("integer_dialog").empty(); }));
  }
}

TEST_F(DialogsTest, IntegerDialogClosedByItsCloseControlGivesTheInitialValue) {
  auto answer =
      std::async(std::launch::async, [&] { return app->run_host().ask_integer("t", "p", 0); });
  QDialog* dialog = wait_for_dialog("integer_dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("integer_entry")->setText("55");
  dialog->close();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), 0);
}

TEST_F(DialogsTest, ChoiceDialogListHeightAndOptions) {
  for (int count : {3, 12, 20, 500}) {
    SCOPED_TRACE(count);
    // Latin first, Japanese later: rows drawn in a fallback font must not be cut off, even far
    // beyond the rows that show first.
    std::vector<std::string> options;
    for (int i = 0; i + 2 < count; ++i) options.push_back("Option " + std::to_string(i));
    options.push_back("No.33 ムービングスポット / 光学機器 / 標準 / 16ch");
    options.push_back("(スキップ)");
    auto answer = std::async(std::launch::async, [&] {
      return app->run_host().ask_choice("Fixture名の列を選んでください", options);
    });
    QDialog* dialog = wait_for_dialog("choice_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fixture Type選択"));
    EXPECT_EQ(dialog->findChild<QLabel*>("question_label")->text(),
              QStringLiteral("Fixture名の列を選んでください"));
    // The filter is there only where some options lie below the list's bottom.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("choice_filter") != nullptr, count > 12);
    QListView* list = choice_list(dialog);
    ASSERT_EQ(row_count(list), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(row_text(list, i).toStdString(), options[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    const int rows = std::min(count, 12);
    const int row_height = list->visualRect(list->model()->index(0, 0)).height();
    EXPECT_EQ(list->height(), rows * row_height + 2 * list->frameWidth());
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(list->visualRect(list->model()->index(i, 0)).height(), row_height) << i;
    }
    QListWidget natural;  // the rows' own heights, without the dialog's one height for all
    natural.setFont(list->font());
    for (const std::string& option : options) natural.addItem(QString::fromStdString(option));
    for (int i = 0; i < count; ++i) EXPECT_LE(natural.sizeHintForRow(i), row_height) << i;
    if (count <= 12) {
      EXPECT_LE(list->visualRect(list->model()->index(count - 1, 0)).bottom(),
                list->viewport()->height() - 1);
    }
    // The bar shows exactly when rows lie below the list's bottom.
    EXPECT_EQ(list->verticalScrollBar()->isVisible(), count > 12);
    choose_row(list, count - 1);
    dialog->findChild<QPushButton*>("ok_button")->click();
    ASSERT_TRUE(process_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), static_cast<std::size_t>(count - 1));
  }
}

TEST_F(DialogsTest, ChoiceGivesThePositionNotTheText) {
  auto answer = std::async(std::launch::async, [&] {
    return app->run_host().ask_choice("q", {"Spot", "Spot", "(スキップ)"});
  });
  QDialog* dialog = wait_for_dialog("choice_dialog");
  ASSERT_NE(dialog, nullptr);
  QListView* list = choice_list(dialog);
  for (int row : {0, 1}) {  // single selection: the later click wins
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
  }
  EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
  dialog->findChild<QPushButton*>("ok_button")->click();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), std::optional<std::size_t>(1));
}

TEST_F(DialogsTest, ChoiceWithoutSelectionOrClosedGivesNone) {
  for (bool close_control : {false, true}) {
    SCOPED_TRACE(close_control ? "close control" : "confirmed without a row");
    auto answer = std::async(std::launch::async, [&] {
      return app->run_host().ask_choice("q", {"a", "b"});
    });
    QDialog* dialog = wait_for_dialog("choice_dialog");
    ASSERT_NE(dialog, nullptr);
    QListView* list = choice_list(dialog);
    if (close_control) {
      choose_row(list, 0);
      dialog->close();
    } else {
      // Neither Return nor a double click confirms this dialog.
      QTest::keyClick(list, Qt::Key_Return);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                         list->visualRect(list->model()->index(0, 0)).center());
      QApplication::processEvents();
      EXPECT_TRUE(dialog->isVisible());
      list->clearSelection();
      dialog->findChild<QPushButton*>("ok_button")->click();
    }
    ASSERT_TRUE(process_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), std::nullopt);
  }
}

// Typed a character at a time as key presses that carry their text, as a keyboard layout gives
// them (QTest::keyClicks takes ASCII only).
void type_into(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// A library of thousands: typing part of a name narrows the list, in any case or width and
// with Japanese input, and the answer is the option's place in the full list.
TEST_F(DialogsTest, ChoiceFilterNarrowsTheListAndKeepsTheAnswersPosition) {
  std::vector<std::string> options;
  for (int i = 1; i <= 2000; ++i) {
    options.push_back("No." + std::to_string(i) + " Zeta Spot " + std::to_string(i) +
                      " / Acme / Mode " + std::to_string(i % 3) + " / 16ch");
  }
  options[1499] = "No.1500 ムービングスポット / 光学機器 / 標準 / 16ch";
  options[1799] = "No.1800 ﾑｰﾋﾞﾝｸﾞﾗｲﾄ / 光学機器 / 拡張 / 24ch";  // half-width katakana
  options.push_back("(スキップ)");
  auto answer = std::async(std::launch::async, [&] {
    return app->run_host().ask_choice("Excelの「Spot」(16ch) は、MAのどのFixture Typeですか?",
                                      options);
  });
  QDialog* dialog = wait_for_dialog("choice_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* filter = dialog->findChild<QLineEdit*>("choice_filter");
  ASSERT_NE(filter, nullptr);
  // Typing narrows at once. The dialog's focus child, not hasFocus(): the window may not be
  // active yet when the test looks, which is the platform's timing, not the dialog's choice.
  EXPECT_EQ(dialog->focusWidget(), filter);
  EXPECT_EQ(dialog->findChild<QLabel*>("choice_filter_label")->text(), QStringLiteral("絞り込み:"));
  QListView* list = choice_list(dialog);
  const auto shown = [list] {
    std::vector<std::string> texts;
    for (int i = 0; i < row_count(list); ++i) texts.push_back(row_text(list, i).toStdString());
    return texts;
  };

  const struct {
    QString typed;
    std::vector<std::string> rows;
  } cases[] = {
      {QStringLiteral("spot 1123 "), {options[1122]}},
      {QStringLiteral("ＳＰＯＴ　１１２３"), {options[1122]}},  // full width
      {QStringLiteral("1123 spot"), {options[1122]}},
      {QStringLiteral("光学"), {options[1499], options[1799]}},
      {QStringLiteral("ムービング"), {options[1499], options[1799]}},  // half-width meets full
      {QStringLiteral("no such type"), {}},
      {QStringLiteral("スキップ"), {"(スキップ)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    filter->clear();
    type_into(filter, c.typed);
    EXPECT_EQ(shown(), c.rows);
  }
  // A changed word widens again: "1123" to "112" (No.112, No.1112, No.1120 to No.1129), then
  // "1124".
  filter->clear();
  type_into(filter, QStringLiteral("spot 1123"));
  QTest::keyClick(filter, Qt::Key_Backspace);
  EXPECT_EQ(row_count(list), 12);
  type_into(filter, QStringLiteral("4"));
  EXPECT_EQ(shown(), std::vector<std::string>{options[1123]});
  filter->clear();
  EXPECT_EQ(row_count(list), 2001);

  // Japanese typed through the input method: nothing narrows while the text is composed, the
  // committed text narrows.
  QInputMethodEvent composing(QStringLiteral("こうがく"), {});
  QApplication::sendEvent(filter, &composing);
  EXPECT_EQ(row_count(list), 2001);
  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("光学"));
  QApplication::sendEvent(filter, &committed);
  EXPECT_EQ(filter->text(), QStringLiteral("光学"));
  ASSERT_EQ(row_count(list), 2);

  // The chosen row stays chosen as the filter widens; Return in the field confirms nothing.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(1, 0)).center());
  filter->clear();
  const QModelIndexList selected = list->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().row(), 1799);
  QTest::keyClick(filter, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  dialog->findChild<QPushButton*>("ok_button")->click();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), std::optional<std::size_t>(1799));
}

TEST_F(DialogsTest, LongQuestionWrapsAt480) {
  std::string spaced;
  for (int i = 0; i < 40; ++i) spaced += "Dimmer Spot Wash ";
  auto answer =
      std::async(std::launch::async, [&] { return app->run_host().ask_choice(spaced, {"a"}); });
  QDialog* dialog = wait_for_dialog("choice_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* label = dialog->findChild<QLabel*>("question_label");
  EXPECT_TRUE(label->wordWrap());
  EXPECT_LE(label->width(), 480);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fixture Type選択"));
  dialog->close();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
}

TEST_F(DialogsTest, WarningWindowKeepsLineBreaksAndHoldsUpNothing) {
  const std::string message = "以下の機材でFixture IDの重複が見つかりました:\n\n・Spot: ID 5 が2回";
  std::thread run([&] { app->run_host().show_warning("⚠ ID重複の警告", message); });
  run.join();  // posting returns at once
  QDialog* window = wait_for_dialog("warning_window");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("⚠ ID重複の警告"));
  auto* label = window->findChild<QLabel*>("warning_label");
  EXPECT_EQ(label->text().toStdString(), message);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor("#c00000"));
  EXPECT_TRUE(label->font().bold());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
  window->findChild<QPushButton*>("ok_button")->click();
  EXPECT_TRUE(process_until([&] { return open_dialogs("warning_window").empty(); }));
}

}  // namespace
}  // namespace plexaro::app::testing
