// The button that forgets the remembered type choices: its place, the confirmation, the log.
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "settings/type_choices.h"

namespace plexaro::app::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks the button that clears the remembered type choices, from its cell in the grid to the file
// it deletes. The tests write choices straight into the file in the user folder, click, and then
// look at the file, the log and the questions asked. SetUp starts the window first and then hooks
// its confirmation, so the questions land in `confirmations` and answer_yes decides the reply.
class TypeChoicesButtonTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    app->confirm_hook = [this](const QString& title, const QString& text) {
      confirmations.push_back(title.toStdString() + "|" + text.toStdString());
      return answer_yes;
    };
  }

  fs::path choices_file() const { return appdata.user_folder() / settings::kTypeChoicesFileName; }

  // Adds one choice to the file through the settings functions. The same console type serves for
  // each name, so only the Excel name tells two choices apart.
  void remember(const std::string& type_name) {
    settings::remember_type_choice(
        choices_file(), settings::make_type_choice(
                            type_name, 16, {3, "Zeta Spot", "ZS", "Acme", "16", "Standard"}));
  }

  std::vector<std::string> confirmations;
  bool answer_yes = false;
};

TEST_F(TypeChoicesButtonTest, SitsBesideTheCheckButtonInTheOptionalFrame) {
  auto* frame = app->root->findChild<QGroupBox*>("action_frame");
  ASSERT_NE(frame, nullptr);
  auto* grid = qobject_cast<QGridLayout*>(frame->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(app->btn_clear_type_choices->text(), QStringLiteral("対応の記憶を消去"));
  // indexOf gives -1 when the button is not in this grid, and getItemPosition would then leave the
  // numbers below at their start values.
  const int at = grid->indexOf(app->btn_clear_type_choices);
  ASSERT_GE(at, 0);
  int row = -1, column = -1, rows = 0, columns = 0;
  grid->getItemPosition(at, &row, &column, &rows, &columns);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(columns, 1);
  // The spare room stays after the last button, so the buttons keep their natural widths.
  EXPECT_EQ(grid->columnStretch(2), 0);
  EXPECT_EQ(grid->columnStretch(3), 1);
}

TEST_F(TypeChoicesButtonTest, AsksFirstThenForgetsEveryChoiceAndSaysHowMany) {
  remember("Spot");
  remember("Beam");

  // The hook reads this flag at the time of the click, so one window can be answered "No" first
  // and "Yes" later.
  answer_yes = false;
  app->btn_clear_type_choices->click();
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0],
            "確認|記憶した機材タイプの対応 2 件を消去しますか?\n"
            "消去すると、次回の読み込み・照合で改めて質問します。");
  EXPECT_EQ(settings::load_type_choices(choices_file()).choices.size(), 2u);  // "No" keeps them
  EXPECT_THAT(log_contents(), Not(HasSubstr("消去しました")));

  answer_yes = true;
  app->btn_clear_type_choices->click();
  // Still counts the first question: each click asks exactly once.
  EXPECT_EQ(confirmations.size(), 2u);
  EXPECT_FALSE(fs::exists(choices_file()));
  EXPECT_THAT(log_contents(), HasSubstr("記憶した対応を 2 件消去しました。"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TypeChoicesButtonTest, NothingRememberedOrABrokenFileAsksNothing) {
  // No choices file has been written at this point, so there is nothing to confirm.
  app->btn_clear_type_choices->click();
  EXPECT_THAT(log_contents(), HasSubstr("記憶した対応はありません。"));

  fs::create_directories(appdata.user_folder());
  write_file(choices_file(), "not json");
  app->btn_clear_type_choices->click();
  EXPECT_TRUE(confirmations.empty());
  EXPECT_THAT(log_contents(),
              HasSubstr("記憶した対応のファイルが壊れていたため、記憶を使わずに進めます。"));
  // The broken file no longer stands at its path, and the user learns of it from the log alone,
  // without a question or an error box.
  EXPECT_FALSE(fs::exists(choices_file()));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace plexaro::app::testing
