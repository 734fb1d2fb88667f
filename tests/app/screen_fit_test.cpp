// Every window inside the screen's available area, on the screens that are smaller than the
// windows' own sizes: ctest runs this on a 1366 x 768 screen and on 1920 x 1080 at 150 %
// (tests/app/screens/).
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/preflight_window.h"
#include "app/ui_helpers.h"
#include "app_fixture.h"

namespace plexaro::app::testing {
namespace {

QRect available_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The size a window asked for, or the largest that its frame leaves room for.
QSize expected_size(const QWidget* window, QSize asked) {
  const QMargins frame = window->windowHandle()->frameMargins();
  const QRect area = available_area();
  return {std::min(asked.width(), area.width() - frame.left() - frame.right()),
          std::min(asked.height(), area.height() - frame.top() - frame.bottom())};
}

// Each push button lies wholly inside the window's client area: none is cut off.
void expect_buttons_inside(const QWidget* window) {
  for (const QPushButton* button : window->findChildren<QPushButton*>()) {
    if (!button->isVisibleTo(window)) continue;
    const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
    EXPECT_TRUE(window->rect().contains(at))
        << button->text().toStdString() << " at " << at.x() << "," << at.y() << " " << at.width()
        << "x" << at.height() << " in " << window->width() << "x" << window->height();
  }
}

class ScreenFitTest : public AppTest {
 protected:
  void SetUp() override { start(); }

  void show_and_wait(QWidget* window) {
    window->show();
    process_until([&] { return window->isVisible(); });
    QApplication::processEvents();
  }
};

TEST_F(ScreenFitTest, MainWindowOpensInsideTheScreen) {
  place_in_middle_of_screen(app->root.get());
  show_and_wait(app->root.get());
  EXPECT_TRUE(available_area().contains(app->root->frameGeometry()))
      << "frame " << app->root->frameGeometry().height() << " high";
  EXPECT_EQ(app->root->size(), expected_size(app->root.get(), QSize(900, 650)));
  expect_buttons_inside(app->root.get());
}

TEST_F(ScreenFitTest, CheckWindowOpensInsideTheScreenWhereverTheMainWindowIs) {
  show_and_wait(app->root.get());
  const QRect area = available_area();
  // The main window towards the lower right: centred over it, the check window would leave
  // the screen on the right and at the bottom.
  app->root->move(area.x() + area.width() / 2, area.y() + area.height() / 2);
  auto* window = new PreflightWindow(app->root.get());
  app->_center_window(window, 1280, 780);
  show_and_wait(window);
  EXPECT_TRUE(area.contains(window->frameGeometry()))
      << "frame at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
      << window->frameGeometry().width() << "x" << window->frameGeometry().height();
  EXPECT_EQ(window->size(), expected_size(window, QSize(1280, 780)));
  expect_buttons_inside(window);
  window->close();
}

TEST_F(ScreenFitTest, ProcessingWindowKeepsItsSizeInsideTheScreen) {
  show_and_wait(app->root.get());
  const QRect area = available_area();
  app->root->move(area.right() - 100, area.bottom() - 100);
  app->_set_busy(true, QStringLiteral("⏳ Excel読み込み中..."));
  QWidget* window = app->processing_modal;
  ASSERT_NE(window, nullptr);
  process_until([&] { return window->isVisible(); });
  EXPECT_EQ(window->size(), QSize(320, 150));
  EXPECT_TRUE(area.contains(window->frameGeometry()));
  app->_set_busy(false);
}

}  // namespace
}  // namespace plexaro::app::testing
