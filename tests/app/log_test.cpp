// The log: the sink, the queue across threads, the drain as one block and std::cout routing.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "app/log_sink.h"
#include "app_fixture.h"

namespace plexaro::app::testing {
namespace {

class LogViewTest : public AppTest {};

TEST_F(LogViewTest, DrainAppendsEverythingQueuedInOrderAndScrollsToTheEnd) {
  start();
  app->print("one");
  app->print("   ");
  app->print("\nafter an empty line");
  // The whitespace-only message and the leading newline of the next one give a single empty line
  // between them, not two.
  EXPECT_EQ(log_contents(), "one\n\nafter an empty line");
  // What the user copies reads as plain lines too.
  QTextCursor all(app->log_text->document());
  // Taken as a document fragment, the selection has ordinary newlines; QTextCursor::selectedText()
  // would give U+2029 between blocks.
  all.select(QTextCursor::Document);
  EXPECT_EQ(all.selection().toPlainText(), QStringLiteral("one\n\nafter an empty line"));

  for (int i = 0; i < 300; ++i) app->print("line " + std::to_string(i));
  app->root->show();
  QScrollBar* bar = app->log_text->verticalScrollBar();
  app->_poll_log_queue();
  // Without a scroll range the later comparison would hold trivially as 0 == 0, so the 300 lines
  // must overflow the shown view.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);  // the user scrolled up
  app->print("newest");
  app->_poll_log_queue();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_THAT(app->log_text->toPlainText().toStdString(), ::testing::EndsWith("line 299\nnewest"));
}

TEST_F(LogViewTest, AReplyShowsWithoutItsTerminalSequences) {
  start();
  // The colour, erase-line and reset sequences vanish, and the carriage return with its newline
  // becomes one line break.
  app->print("\x1b[1;36m[Edit Setup]>\x1b[K\x1b[0m\r\nNo. 3 Zeta Spot");
  EXPECT_EQ(log_contents(), "[Edit Setup]>\nNo. 3 Zeta Spot");
}

TEST_F(LogViewTest, StandardOutputGoesToTheLogWhileTheAppLives) {
  start();
  // The newline from std::endl must not leave an empty line at the end of the log.
  std::cout << "printed through cout" << std::endl;
  EXPECT_EQ(log_contents(), "printed through cout");
}

TEST_F(LogViewTest, TheDrainRepeatsByItself) {
  start();
  app->print("from a timer pass");
  // The test never calls _poll_log_queue itself, so the wait passes only if the app drains its
  // queue unprompted.
  EXPECT_TRUE(process_until([&] { return !app->log_text->toPlainText().isEmpty(); }));
  EXPECT_EQ(app->log_text->toPlainText(), "from a timer pass");
}

}  // namespace
}  // namespace plexaro::app::testing
