// The question dialogs and the warning window, driven from a run's thread as the runs use them.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_fixture.h"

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
  // Surrounding blanks, a minus sign and full-width digits are accepted. Empty text, a fraction or
  // letters give the initial value 7 instead of an error. A null entry leaves the field untouched,
  // so the 7 already shown is confirmed. The flag switches between Return and the button, so both
  // ways of confirming are covered.
  const Case cases[] = {
      {" 12 ", false, 12}, {"-3", true, -3}, {"３", false, 3},    {"", true, 7},
      {"1.5", false, 7},   {"abc", true, 7}, {nullptr, false, 7},  // unchanged initial text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(unchanged)");
    // launch::async forces a real thread. A deferred call would run inside get(), on the UI
    // thread, where asking is not allowed.
    auto answer = std::async(std::launch::async, [&] {
      return app->ask_integer("ヘッダー行", "ヘッダー(列名)の行番号は?", 7);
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
    // A wait of zero seconds only polls the future, which leaves the event loop free to deliver
    // the answer.
    ASSERT_TRUE(process_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), c.expected);
    // The old window has to be gone before the next case, or wait_for_dialog could pick it up
    // again.
    EXPECT_TRUE(process_until([&] { return open_dialogs("integer_dialog").empty(); }));
  }
}

TEST_F(DialogsTest, IntegerDialogClosedByItsCloseControlGivesTheInitialValue) {
  auto answer = std::async(std::launch::async, [&] { return app->ask_integer("t", "p", 0); });
  QDialog* dialog = wait_for_dialog("integer_dialog");
  ASSERT_NE(dialog, nullptr);
  // The typed 55 must be dropped: closing the window counts as no answer and gives the initial 0.
  dialog->findChild<QLineEdit*>("integer_entry")->setText("55");
  dialog->close();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), 0);
}

TEST_F(DialogsTest, ChoiceDialogListHeightAndOptions) {
  // The list grows with its rows up to 12 and scrolls beyond that, so 3 and 20 cover both sides of
  // the limit.
  for (int count : {3, 20}) {
    SCOPED_TRACE(count);
    // Latin first, Japanese later: rows drawn in a fallback font must not be cut off.
    std::vector<std::string> options;
    // The last two places are kept for the Japanese rows, which leaves 1 or 18 Latin ones.
    for (int i = 0; i + 2 < count; ++i) options.push_back("Option " + std::to_string(i));
    options.push_back("No.33 ムービングスポット / 光学機器 / 標準 / 16ch");
    options.push_back("(スキップ)");
    auto answer = std::async(std::launch::async, [&] {
      return app->ask_choice("Fixture名の列を選んでください", options);
    });
    QDialog* dialog = wait_for_dialog("choice_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fixture Type選択"));
    EXPECT_EQ(dialog->findChild<QLabel*>("question_label")->text(),
              QStringLiteral("Fixture名の列を選んでください"));
    auto* list = dialog->findChild<QListWidget*>("choice_list");
    ASSERT_EQ(list->count(), count);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    const int rows = std::min(count, 12);
    const int row_height = list->visualItemRect(list->item(0)).height();
    // The frame is drawn on both edges and adds to the rows: 3 rows give three row heights plus
    // two frame widths, and 20 rows are capped at twelve.
    EXPECT_EQ(list->height(), rows * row_height + 2 * list->frameWidth());
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(list->visualItemRect(list->item(i)).height(), row_height) << i;
    }
    if (count <= 12) {
      // QRect::bottom() is the last pixel inside the rectangle, hence the -1. Three rows of 20
      // pixels end at 59 in a viewport 60 high.
      EXPECT_LE(list->visualItemRect(list->item(count - 1)).bottom(),
                list->viewport()->height() - 1);
    }
    // The bar shows exactly when rows lie below the list's bottom.
    EXPECT_EQ(list->verticalScrollBar()->isVisible(), count > 12);
    // With 20 options the last row lies below the visible part, so this also shows that a position
    // beyond the twelfth row is returned correctly.
    list->item(count - 1)->setSelected(true);
    dialog->findChild<QPushButton*>("ok_button")->click();
    ASSERT_TRUE(process_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), static_cast<std::size_t>(count - 1));
  }
}

// Two options share the text "Spot", so a text could not tell them apart. Row 1 is selected last,
// and the answer must be 1 and not the first match, 0.
TEST_F(DialogsTest, ChoiceGivesThePositionNotTheText) {
  auto answer = std::async(std::launch::async, [&] {
    return app->ask_choice("q", {"Spot", "Spot", "(スキップ)"});
  });
  QDialog* dialog = wait_for_dialog("choice_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* list = dialog->findChild<QListWidget*>("choice_list");
  list->item(0)->setSelected(true);
  list->item(1)->setSelected(true);  // single selection: the later click wins
  EXPECT_EQ(list->selectedItems().size(), 1);
  dialog->findChild<QPushButton*>("ok_button")->click();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), std::optional<std::size_t>(1));
}

TEST_F(DialogsTest, ChoiceWithoutSelectionOrClosedGivesNone) {
  for (bool close_control : {false, true}) {
    SCOPED_TRACE(close_control ? "close control" : "confirmed without a row");
    auto answer = std::async(std::launch::async, [&] { return app->ask_choice("q", {"a", "b"}); });
    QDialog* dialog = wait_for_dialog("choice_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>("choice_list");
    if (close_control) {
      // A row is selected first to show that closing the window discards the selection.
      list->item(0)->setSelected(true);
      dialog->close();
    } else {
      // Neither Return nor a double click confirms this dialog.
      QTest::keyClick(list, Qt::Key_Return);
      // Item rectangles are in viewport coordinates, so the double click goes to the viewport and
      // not to the list itself.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                         list->visualItemRect(list->item(0)).center());
      // Turning the event loop once gives a close triggered by the key or the double click the
      // chance to happen before the window is checked.
      QApplication::processEvents();
      EXPECT_TRUE(dialog->isVisible());
      // The double click may have left a row selected; without clearing it, the button would
      // return that row instead of no answer.
      list->clearSelection();
      dialog->findChild<QPushButton*>("ok_button")->click();
    }
    ASSERT_TRUE(process_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), std::nullopt);
  }
}

TEST_F(DialogsTest, LongQuestionWrapsAt480) {
  std::string spaced;
  // 40 repeats of 17 characters make 680, with spaces to break at, which is far too long for one
  // line of 480 pixels.
  for (int i = 0; i < 40; ++i) spaced += "Dimmer Spot Wash ";
  auto answer = std::async(std::launch::async, [&] { return app->ask_choice(spaced, {"a"}); });
  QDialog* dialog = wait_for_dialog("choice_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* label = dialog->findChild<QLabel*>("question_label");
  EXPECT_TRUE(label->wordWrap());
  EXPECT_LE(label->width(), 480);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fixture Type選択"));
  // The answer does not matter here, but the window has to be closed so that the asking thread can
  // finish.
  dialog->close();
  ASSERT_TRUE(process_until(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
}

TEST_F(DialogsTest, WarningWindowKeepsLineBreaksAndHoldsUpNothing) {
  const std::string message = "以下の機材でFixture IDの重複が見つかりました:\n\n・Spot: ID 5 が2回";
  std::thread run([&] { app->show_warning("⚠ ID重複の警告", message); });
  // No event loop is running during the join, so a call that waited for the user would never
  // return.
  run.join();  // posting returns at once
  QDialog* window = wait_for_dialog("warning_window");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("⚠ ID重複の警告"));
  auto* label = window->findChild<QLabel*>("warning_label");
  EXPECT_EQ(label->text().toStdString(), message);
  // Plain text keeps the line breaks of the message; read as rich text they would collapse into
  // spaces.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor("#c00000"));
  EXPECT_TRUE(label->font().bold());
  // Unlike the integer dialog, the warning does not stay on top. It is modal for the app's own
  // windows, but the thread that posted it has long moved on.
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
  window->findChild<QPushButton*>("ok_button")->click();
  EXPECT_TRUE(process_until([&] { return open_dialogs("warning_window").empty(); }));
}

}  // namespace
}  // namespace plexaro::app::testing
