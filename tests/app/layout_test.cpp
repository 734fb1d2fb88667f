// The main window's layout as measured on the offscreen platform: how many log lines the user
// sees at the initial size, and that every other frame's widgets are whole and inside the
// window, with the platform's default font and with a Japanese UI font. CTest runs this file
// once more at 150 % scaling (QT_SCALE_FACTOR=1.5).
#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"

namespace plexaro::app::testing {
namespace {

// The text lines of the log view that are shown whole, as the view stands scrolled: each line's
// cursor rectangle (as tall as the line) lies inside the viewport.
int whole_lines_shown(QPlainTextEdit* view) {
  const int bottom = view->viewport()->height();
  int lines = 0;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      QTextCursor at(block);
      at.setPosition(block.position() + layout->lineAt(i).textStart());
      const QRect line = view->cursorRect(at);
      if (line.top() >= 0 && line.bottom() < bottom) ++lines;
    }
  }
  return lines;
}

// Every visible widget of the window lies inside its parent and is not squeezed below the
// height it asks for, so no text of the frames is cut.
std::vector<std::string> cut_widgets(QWidget* root) {
  std::vector<std::string> cut;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || w->parentWidget() == nullptr) continue;
    const QRect inside = w->parentWidget()->rect();
    const QString name = w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                                   : w->objectName();
    if (!inside.contains(w->geometry())) {
      cut.push_back(name.toStdString() + " leaves its parent");
    } else if (!qobject_cast<QAbstractScrollArea*>(w) && !qobject_cast<QHeaderView*>(w) &&
               w->parentWidget()->objectName() != "tree" &&
               w->parentWidget()->objectName() != "log_text" &&
               (w->height() < w->minimumSizeHint().height() ||
                w->width() < w->minimumSizeHint().width())) {
      cut.push_back(name.toStdString() + " is squeezed");
    }
  }
  return cut;
}

struct FontCase {
  const char* what;
  const char* family;  // nullptr: the platform's default font
  int point_size;
};

class LayoutTest : public AppTest, public ::testing::WithParamInterface<FontCase> {
 protected:
  void SetUp() override {
    saved_font_ = QApplication::font();
    if (GetParam().family != nullptr) {
      ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromUtf8(GetParam().family)))
          << GetParam().family << " is not installed";
      QApplication::setFont(QFont(QString::fromUtf8(GetParam().family), GetParam().point_size));
    }
    start();
    app->root->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    AppTest::TearDown();
    QApplication::setFont(saved_font_);
  }

  // The preview of a column-mapped sheet as the load run logs it before the header question.
  void log_preview() {
    // What an earlier load left above it, so the view is full.
    for (int i = 0; i < 20; ++i) app->print("'Zeta Spot' -> 名称完全一致 [No.3 Zeta Spot]");
    app->print("\nシンプル形式として読み込みます: demo_columns.xlsx");
    app->print("---- 先頭数行のプレビュー ----");
    app->print("[行 0] ['デモ会場 アドレス表', 'nan', 'nan', 'nan', 'nan']");
    app->print("[行 1] ['機材名', 'FID', 'Univ', 'Addr', '設置場所']");
    for (int i = 2; i < 8; ++i) {
      app->print("[行 " + std::to_string(i) + "] ['Zeta Spot (16ch) " + std::to_string(i) + "', '" +
                 std::to_string(100 + i) + "', '1', '" + std::to_string(16 * i + 1) + "', 'FOH']");
    }
    app->_poll_log_queue();
    QApplication::processEvents();
  }

  QFont saved_font_;
};

TEST_P(LayoutTest, TheLogShowsTenLinesAtTheInitialSizeWithEveryFrameWhole) {
  ASSERT_EQ(app->root->size(), QSize(900, 650));
  log_preview();
  const int shown = whole_lines_shown(app->log_text);
  std::printf("[ %s ] log lines shown whole at 900 x 650: %d (line spacing %d px)\n",
              GetParam().what, shown, app->log_text->fontMetrics().lineSpacing());
  // The preview's heading and its eight rows, with the line before them, are readable behind
  // the header question.
  EXPECT_GE(shown, 10);
  EXPECT_EQ(cut_widgets(app->root.get()), std::vector<std::string>{});
  for (QGroupBox* frame : app->root->findChildren<QGroupBox*>()) {
    EXPECT_TRUE(app->root->rect().contains(frame->geometry())) << frame->title().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, LayoutTest,
    ::testing::Values(FontCase{"platform default", nullptr, 0},
                      // Windows' Yu Gothic UI and Meiryo UI are not here; Noto Sans CJK JP at
                      // the same 9 points has a line as tall or taller.
                      FontCase{"Noto Sans CJK JP 9pt", "Noto Sans CJK JP", 9}),
    [](const auto& info) { return std::string(info.param.family ? "Japanese" : "Default"); });

}  // namespace
}  // namespace plexaro::app::testing
