// The log sink and its queue without the window: many writing threads, one draining thread.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/log_sink.h"

namespace plexaro::app::testing {
namespace {

// Checks the way of log text from writers to the queue and on to the joined block. TextRedirector
// puts messages into a shared LogQueue, take_all empties it, and StdoutToLog feeds a stream's
// output into the same sink line by line. The tests fix what is dropped, which order is kept among
// threads and where line breaks go.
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
    // The sink is shared by reference, while t is copied because the loop variable changes before
    // the thread may read it.
    writers.emplace_back([&sink, t] {
      for (int i = 0; i < kEach; ++i) sink.write(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  std::vector<std::string> drained;
  // Drain while the writers run, as the UI thread does.
  while (drained.size() < kThreads * kEach) {
    // Leaves the loop only once all 4 × 2000 messages have arrived, so the joins below find the
    // writers at their end.
    for (auto& m : queue->take_all()) drained.push_back(std::move(m));
  }
  for (auto& w : writers) w.join();
  ASSERT_EQ(drained.size(), static_cast<std::size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const std::string& m : drained) {
    // The first character is the thread number, so this works for at most ten threads; substr(2)
    // skips it and the colon. Messages of different threads may mix, but each thread's own numbers
    // must run from 0 without a gap.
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
    // The flush in the middle must not split the line, and the empty line is not queued.
    stream << "part " << 1 << std::flush << " of a line\n"
           << "\n"
           << "next" << std::endl;
    // Has no line end when the route is destroyed, so it reaches neither the queue nor the stream.
    stream << "unfinished";
  }
  EXPECT_EQ(queue->take_all(), (std::vector<std::string>{"part 1 of a line", "next"}));
  stream << "after";
  EXPECT_EQ(stream.str(), "after");  // the stream's own buffer is back
}

// Breaks are counted across messages, and "\r\n" counts once. The lines are a, b, c, an empty one,
// d, e, f, g; with n = 3 the breaks after c and after e become paragraphs.
TEST(LogBlock, LinesBecomeSoftBreaksWithAParagraphEveryNthLine) {
  const std::string soft = "\xE2\x80\xA8";
  EXPECT_EQ(join_log_block({"a", "b\nc", "\nd", "e\r\nf\rg"}, 3),
            "a" + soft + "b" + soft + "c\n" + soft + "d" + soft + "e\nf" + soft + "g");
  EXPECT_EQ(join_log_block({"only"}, 3), "only");
  EXPECT_EQ(join_log_block({}, 3), "");
}

}  // namespace
}  // namespace plexaro::app::testing
