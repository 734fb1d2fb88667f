#include "app/log_sink.h"

#include <ostream>
#include <utility>

#include "app/display_text.h"
#include "text/text.h"

namespace plexaro::app {

void LogQueue::push(std::string message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(message));
}

std::vector<std::string> LogQueue::take_all() {
  std::vector<std::string> taken;
  std::lock_guard lock(mutex_);
  taken.swap(messages_);
  return taken;
}

bool LogQueue::empty() const {
  std::lock_guard lock(mutex_);
  return messages_.empty();
}

TextRedirector::TextRedirector(std::shared_ptr<LogQueue> queue) : queue_(std::move(queue)) {}

void TextRedirector::write(std::string_view message) {
  if (text::is_blank(message)) return;
  // The log shows what a terminal would: the console's colour and cursor sequences go, the
  // rest stays as received. A reply made of sequences alone shows nothing, not an empty line.
  std::string shown = text::strip_terminal_sequences(message);
  if (text::is_blank(shown)) return;
  // Cut here, on the writer's thread: the queue and the view never hold more than is shown.
  queue_->push(shown.size() > kLogMessageBytes ? cut_log_message(shown) : std::move(shown));
}

LineToSinkBuffer::int_type LineToSinkBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  char c = traits_type::to_char_type(ch);
  std::lock_guard lock(mutex_);
  put_locked(&c, 1);
  return ch;
}

std::streamsize LineToSinkBuffer::xsputn(const char* s, std::streamsize n) {
  std::lock_guard lock(mutex_);
  put_locked(s, n);
  return n;
}

void LineToSinkBuffer::put_locked(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] == '\n') {
      sink_.write(line_);
      line_.clear();
    } else {
      line_.push_back(s[i]);
    }
  }
}

// A flush does not cut a line: only a line end completes one.
int LineToSinkBuffer::sync() { return 0; }

StdoutToLog::StdoutToLog(std::ostream& stream, TextRedirector& sink)
    : stream_(stream), buffer_(sink), previous_(stream.rdbuf(&buffer_)) {}

StdoutToLog::~StdoutToLog() { stream_.rdbuf(previous_); }

std::string join_log_block(const std::vector<std::string>& messages,
                           std::size_t lines_per_paragraph) {
  static constexpr std::string_view kSoftBreak = "\xE2\x80\xA8";
  std::size_t size = 0;
  for (const auto& m : messages) size += m.size() + kSoftBreak.size();
  std::string block;
  block.reserve(size);
  std::size_t lines_in_paragraph = 1;
  auto line_break = [&] {
    if (lines_per_paragraph != 0 && lines_in_paragraph >= lines_per_paragraph) {
      block.push_back('\n');
      lines_in_paragraph = 1;
    } else {
      block += kSoftBreak;
      ++lines_in_paragraph;
    }
  };
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i != 0) line_break();
    const std::string_view m = messages[i];
    std::size_t start = 0;
    while (true) {
      const std::size_t stop = m.find_first_of("\r\n", start);
      block.append(
          m.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
      if (stop == std::string_view::npos) break;
      start = stop + 1;
      if (m[stop] == '\r' && start < m.size() && m[start] == '\n') ++start;
      line_break();
    }
  }
  return block;
}

}  // namespace plexaro::app
