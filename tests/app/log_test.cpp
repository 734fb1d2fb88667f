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

TEST(LogSink, BlankMessagesAreDroppedOthersKeptWhole) {
  auto queue = std::make_shared<LogQueue>();
  TextRedirector sink(queue);
  for (const char* blank : {"", " ", "\n", "\t \r\n", "\xE3\x80\x80" /* ideographic space */}) {
    sink.write(blank);
  }
  sink.write("\nfirst line\nsecond");
  sink.write(" x ");
  sink.flush();
  EXPECT_EQ(queue->take_all(), (std::vector<std::string>{"\nfirst line\nsecond", " x "}));
  EXPECT_TRUE(queue->empty());
}

TEST(LogSink, MessagesFromSeveralThreadsKeepEachThreadsOrder) {
  auto queue = std::make_shared<LogQueue>();
  TextRedirector sink(queue);
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&sink, t] {
      for (int i = 0; i < kEach; ++i) sink.write(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  std::vector<std::string> drained;
  // Drain while the writers run, as the UI thread does.
  while (drained.size() < kThreads * kEach) {
    for (auto& m : queue->take_all()) drained.push_back(std::move(m));
  }
  for (auto& w : writers) w.join();
  ASSERT_EQ(drained.size(), static_cast<std::size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const std::string& m : drained) {
    const int t = m[0] - '0';
    EXPECT_EQ(m.substr(2), std::to_string(next[t])) << "thread " << t;
    ++next[t];
  }
}

TEST(LogSink, StreamBufferHandsOverWholeLines) {
  auto queue = std::make_shared<LogQueue>();
  TextRedirector sink(queue);
  std::ostringstream stream;
  {
    StdoutToLog route(stream, sink);
    stream << "part " << 1 << std::flush << " of a line\n"
           << "\n"
           << "next" << std::endl;
    stream << "unfinished";
  }
  EXPECT_EQ(queue->take_all(), (std::vector<std::string>{"part 1 of a line", "next"}));
  stream << "after";
  EXPECT_EQ(stream.str(), "after");  // the stream's own buffer is back
}

TEST(LogBlock, LinesBecomeSoftBreaksWithAParagraphEveryNthLine) {
  const std::string soft = "\xE2\x80\xA8";
  EXPECT_EQ(join_log_block({"a", "b\nc", "\nd", "e\r\nf\rg"}, 3),
            "a" + soft + "b" + soft + "c\n" + soft + "d" + soft + "e\nf" + soft + "g");
  EXPECT_EQ(join_log_block({"only"}, 3), "only");
  EXPECT_EQ(join_log_block({}, 3), "");
}

class LogViewTest : public AppTest {};

TEST_F(LogViewTest, DrainAppendsEverythingQueuedInOrderAndScrollsToTheEnd) {
  start();
  app->print("one");
  app->print("   ");
  app->print("\nafter an empty line");
  EXPECT_EQ(log_contents(), "one\n\nafter an empty line");
  // What the user copies reads as plain lines too.
  QTextCursor all(app->log_text->document());
  all.select(QTextCursor::Document);
  EXPECT_EQ(all.selection().toPlainText(), QStringLiteral("one\n\nafter an empty line"));

  for (int i = 0; i < 300; ++i) app->print("line " + std::to_string(i));
  app->root->show();
  QScrollBar* bar = app->log_text->verticalScrollBar();
  app->_poll_log_queue();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);  // the user scrolled up
  app->print("newest");
  app->_poll_log_queue();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_THAT(app->log_text->toPlainText().toStdString(), ::testing::EndsWith("line 299\nnewest"));
}

TEST_F(LogViewTest, StandardOutputGoesToTheLogWhileTheAppLives) {
  start();
  std::cout << "printed through cout" << std::endl;
  EXPECT_EQ(log_contents(), "printed through cout");
}

TEST_F(LogViewTest, TheDrainRepeatsByItself) {
  start();
  app->print("from a timer pass");
  EXPECT_TRUE(process_until([&] { return !app->log_text->toPlainText().isEmpty(); }));
  EXPECT_EQ(app->log_text->toPlainText(), "from a timer pass");
}

}  // namespace
}  // namespace plexaro::app::testing
