// The busy state, the processing window, posting and the placing of secondary windows.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/window_geometry.h"
#include "app_fixture.h"

namespace plexaro::app::testing {
namespace {

// Half the spare room on each axis is added to the main window's corner, here 100 + (900 - 320) /
// 2 = 390 across and 50 + (650 - 150) / 2 = 300 down. An odd negative remainder shows the
// rounding: (300 - 321) / 2 is -10.5, which goes down to -11 and gives 89, where truncation would
// give 90.
TEST(CenteredGeometry, Examples) {
  struct Case {
    const char* what;
    Geometry main;
    int width, height, natural_width, natural_height;
    Geometry expected;
  };
  const Case cases[] = {
      {"processing window", {100, 50, 900, 650}, 320, 150, 10, 10, {390, 300, 320, 150}},
      {"floor, not truncation", {100, 0, 300, 100}, 321, 100, 0, 0, {89, 0, 321, 100}},
      {"negative clamps to 0", {0, 0, 300, 100}, 320, 150, 0, 0, {0, 0, 320, 150}},
      {"0 means natural size", {100, 50, 900, 650}, 0, 0, 200, 100, {450, 325, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(centered_geometry(c.main, c.width, c.height, c.natural_width, c.natural_height),
              c.expected);
  }
}

// Positions are those of the frame's corner, while sizes leave the frame out, so this frame takes
// 16 pixels from the width and 39 from the height on offer. On the laptop 728 - 39 leaves 689 for
// the check window. A window that fits but sticks out is only moved: 1366 - 16 - 320 = 1030 and
// 728 - 39 - 150 = 539.
TEST(FitInside, Examples) {
  struct Case {
    const char* what;
    Geometry window;
    FrameMargins frame;
    Geometry available;
    Geometry expected;
  };
  const FrameMargins frame{8, 31, 8, 8};
  const Geometry laptop{0, 0, 1366, 728};       // 1366 x 768, a 40-pixel taskbar below
  const Geometry full_hd_150{0, 0, 1280, 672};  // 1920 x 1080 at 150 %, taskbar 48 below
  const Case cases[] = {
      {"fits: unchanged", {100, 30, 900, 650}, frame, laptop, {100, 30, 900, 650}},
      {"check window on a laptop: shorter, at the top",
       {43, 0, 1280, 780},
       frame,
       laptop,
       {43, 0, 1280, 689}},
      {"main window at 150 %", {190, 11, 900, 650}, frame, full_hd_150, {190, 0, 900, 633}},
      {"wider and taller than the area",
       {-50, -50, 2000, 1200},
       frame,
       full_hd_150,
       {0, 0, 1264, 633}},
      {"off the right and bottom: moved back",
       {1200, 600, 320, 150},
       frame,
       laptop,
       {1030, 539, 320, 150}},
      {"taskbar above and on the left",
       {0, 0, 320, 150},
       frame,
       {60, 40, 1306, 728},
       {60, 40, 320, 150}},
      {"no frame", {0, 0, 1280, 780}, {}, laptop, {0, 0, 1280, 728}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fit_inside(c.window, c.frame, c.available), c.expected);
  }
}

class BusyTest : public AppTest {
 protected:
  // start() must come first because it creates the app that owns root. The window is shown at a
  // known size so that secondary windows have something to be centred over.
  void SetUp() override {
    start();
    app->root->move(100, 50);
    app->root->resize(900, 650);
    app->root->show();
    process_until([&] { return app->root->isVisible(); });
  }
  // The order is load, import, create groups; all_enabled and all_disabled are compared with it as
  // whole vectors.
  std::vector<bool> action_buttons_enabled() const {
    return {app->btn_load_match->isEnabled(), app->btn_import->isEnabled(),
            app->btn_create_groups->isEnabled()};
  }
  const std::vector<bool> all_enabled{true, true, true};
  const std::vector<bool> all_disabled{false, false, false};
};

TEST_F(BusyTest, BusyOpensProcessingWindowAndIdleClosesIt) {
  app->_set_busy(true, QStringLiteral("⏳ Excel読み込み中..."));
  EXPECT_EQ(action_buttons_enabled(), all_disabled);
  EXPECT_EQ(app->status_var, QStringLiteral("⏳ Excel読み込み中..."));
  EXPECT_EQ(app->status_label->text(), app->status_var);
  // Kept to compare addresses later; it must not be dereferenced once the second busy call has
  // replaced the window.
  QDialog* first = app->processing_modal;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("処理中"));
  EXPECT_EQ(first->geometry().size(), QSize(320, 150));
  // Equal minimum and maximum sizes are what fix the size.
  EXPECT_EQ(first->minimumSize(), first->maximumSize());  // not resizable
  EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(first->windowModality(), Qt::NonModal);
  EXPECT_EQ(first->parentWidget(), app->root.get());
  EXPECT_EQ(first->findChild<QLabel*>("processing_label")->text(), app->status_var);

  // A second busy text replaces the window.
  app->_set_busy(true, QStringLiteral("⏳ MA2と照合中..."));
  // The replaced window may stay visible until the event loop turns, so the count is awaited
  // before it is checked.
  process_until([&] { return open_dialogs("processing_modal").size() == 1; });
  ASSERT_NE(app->processing_modal, nullptr);
  EXPECT_NE(app->processing_modal.data(), first);
  EXPECT_EQ(open_dialogs("processing_modal").size(), 1u);

  app->_set_busy(false, QStringLiteral("✅ 読み込み・照合 完了"));
  EXPECT_EQ(action_buttons_enabled(), all_enabled);
  EXPECT_EQ(app->status_var, QStringLiteral("✅ 読み込み・照合 完了"));
  // The app's pointer is cleared within the call itself, while the window's disappearance is given
  // time in the event loop.
  EXPECT_TRUE(app->processing_modal.isNull());
  EXPECT_TRUE(process_until([&] { return open_dialogs("processing_modal").empty(); }));

  // Idle again with an empty text: nothing else happens.
  app->_set_busy(false, QString());
  EXPECT_EQ(action_buttons_enabled(), all_enabled);
  // An empty text is stored like any other and wipes the previous status.
  EXPECT_EQ(app->status_var, QString());
}

TEST_F(BusyTest, ProcessingWindowIsCentredOverTheMainWindow) {
  app->_set_busy(true, QStringLiteral("⏳ x"));
  // Read back rather than assumed to be 100, 50: move() places the frame, but geometry() describes
  // the area inside it.
  const QRect main = app->root->geometry();
  const QRect win = app->processing_modal->geometry();
  EXPECT_EQ(win.size(), QSize(320, 150));
  // Frame position of the window, against the main window's client area.
  const Geometry expected =
      centered_geometry({main.x(), main.y(), main.width(), main.height()}, 320, 150, 0, 0);
  EXPECT_EQ(app->processing_modal->pos(), QPoint(expected.x, expected.y));
}

TEST_F(BusyTest, CancelButtonGivesTheWindowBack) {
  app->_set_busy(true, QStringLiteral("⏳ Group作成中..."));
  auto* cancel = app->processing_modal->findChild<QPushButton*>("cancel_button");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル(閉じる)"));
  cancel->click();
  EXPECT_EQ(action_buttons_enabled(), all_enabled);
  EXPECT_EQ(
      app->status_var,
      QStringLiteral("⚠ キャンセルされました(バックグラウンド処理が残っている場合があります)"));
  EXPECT_TRUE(app->processing_modal.isNull());
  // The run goes on and its later busy call still applies.
  app->run_host().set_busy(true, "⏳ MA2と照合中...");
  // Calls through run_host() are queued even from the UI thread, unlike _set_busy(), so the new
  // window appears only once events are processed.
  EXPECT_TRUE(process_until([&] { return !app->processing_modal.isNull(); }));
  EXPECT_EQ(action_buttons_enabled(), all_disabled);
}

TEST_F(BusyTest, CloseControlRemovesOnlyTheWindow) {
  app->_set_busy(true, QStringLiteral("⏳ XML生成・Import中..."));
  app->processing_modal->close();
  // Closing by the window's own control clears the pointer through the event loop, hence the wait.
  // The buttons stay disabled because only the window went, not the busy state.
  EXPECT_TRUE(process_until([&] { return app->processing_modal.isNull(); }));
  EXPECT_EQ(action_buttons_enabled(), all_disabled);
  EXPECT_EQ(app->status_var, QStringLiteral("⏳ XML生成・Import中..."));
  app->_set_busy(false, QStringLiteral("✅ Import 完了"));  // treats the window as gone
  EXPECT_EQ(action_buttons_enabled(), all_enabled);
}

TEST_F(BusyTest, PostedCallsRunInPostingOrderOnTheUiThread) {
  std::thread run([&] {
    app->run_host().set_busy(true, "⏳ 1");
    app->run_host().set_busy(false, "⚠ 2");
    app->run_host().set_importexport_dir("C:\\ConsoleData\\importexport");
    app->run_host().set_busy(true, "⏳ 3");
  });
  // Joining here blocks the UI thread, which works only because these calls post without waiting
  // for an answer.
  run.join();
  EXPECT_EQ(app->status_var, QString());  // nothing runs before the event loop turns
  // The last text can stay only if the calls ran in order. The folder was posted before it, so the
  // next check needs no wait of its own.
  EXPECT_TRUE(process_until([&] { return app->status_var == QStringLiteral("⏳ 3"); }));
  EXPECT_EQ(app->importexport_var->text(), QStringLiteral("C:\\ConsoleData\\importexport"));
  EXPECT_EQ(action_buttons_enabled(), all_disabled);
}

using BusyDeathTest = BusyTest;

// A blocking question needs this thread's event loop to answer it, so asking from here could never
// finish. Debug builds must abort with a message naming the UI thread; builds with QT_NO_DEBUG
// must throw std::logic_error.
TEST_F(BusyDeathTest, BlockingPostOnTheUiThreadFailsLoudly) {
#ifndef QT_NO_DEBUG
  // The threadsafe style runs the test binary afresh for each death check instead of carrying on
  // from a bare fork, so SetUp() runs again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(app->run_host().tree_type_names(), "UI thread");
  EXPECT_DEATH(app->run_host().ask_integer("t", "p", 0), "UI thread");
#else
  EXPECT_THROW(app->run_host().tree_type_names(), std::logic_error);
  EXPECT_THROW(app->run_host().ask_choice("q", {"a"}), std::logic_error);
#endif
}

}  // namespace
}  // namespace plexaro::app::testing
