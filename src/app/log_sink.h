// The log: one sink that any thread may write to, and the queue that the UI thread drains.
// Qt-free. LogQueue and TextRedirector are safe for any number of writing threads and one
// draining thread.
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::app {

class LogQueue {
 public:
  void push(std::string message);
  // Everything queued so far, oldest first, in one hand-over.
  std::vector<std::string> take_all();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

// The sink: a blank message (white space only) is dropped, any other is queued as the log
// shows it: terminal sequences taken out (text::strip_terminal_sequences), then cut past
// kLogMessageBytes (cut_log_message). A message of sequences alone is dropped too.
class TextRedirector {
 public:
  explicit TextRedirector(std::shared_ptr<LogQueue> queue);
  void write(std::string_view message);
  void flush() {}

 private:
  std::shared_ptr<LogQueue> queue_;
};

// A stream buffer that hands each complete line to the sink (without its line end).
class LineToSinkBuffer : public std::streambuf {
 public:
  explicit LineToSinkBuffer(TextRedirector& sink) : sink_(sink) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void put_locked(const char* s, std::streamsize n);
  TextRedirector& sink_;
  std::mutex mutex_;
  std::string line_;
};

// Routes a stream (std::cout) into the sink while it lives, and gives the old buffer back.
class StdoutToLog {
 public:
  StdoutToLog(std::ostream& stream, TextRedirector& sink);
  ~StdoutToLog();
  StdoutToLog(const StdoutToLog&) = delete;
  StdoutToLog& operator=(const StdoutToLog&) = delete;

 private:
  std::ostream& stream_;
  LineToSinkBuffer buffer_;
  std::streambuf* previous_;
};

// The log view's text for one drain pass: the messages one after the other, each starting on
// a line of its own. A text view pays per paragraph, not per line, so the line breaks become
// soft line breaks (U+2028) and only every lines_per_paragraph-th one ends a paragraph; what
// the view shows and gives back as plain text is the same as with line feeds. A CR LF pair or a
// lone CR counts as one line break, as the view would take it.
std::string join_log_block(const std::vector<std::string>& messages,
                           std::size_t lines_per_paragraph = 32);

}  // namespace plexaro::app
