#include "app/display_text.h"

#include <algorithm>

namespace plexaro::app {
namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first n characters of text, or npos where it has fewer.
std::size_t head_bytes(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t chars = 0; chars < n; ++chars) {
    if (at >= text.size()) return std::string_view::npos;
    ++at;
    while (at < text.size() && continuation(text[at])) ++at;
  }
  return at;
}

// The byte offset where the last n characters of text begin (text.size() - n at worst).
std::size_t tail_start(std::string_view text, std::size_t n) {
  std::size_t at = text.size();
  for (std::size_t chars = 0; chars < n && at > 0; ++chars) {
    --at;
    while (at > 0 && continuation(text[at])) --at;
  }
  return at;
}

void append_elided_line(std::string& out, std::string_view line, std::size_t max_chars) {
  // A line of at most max_chars bytes holds at most max_chars characters.
  if (line.size() <= max_chars || head_bytes(line, max_chars + 1) == std::string_view::npos) {
    out.append(line);
    return;
  }
  const std::size_t keep = max_chars - 1;  // one character goes to the ellipsis
  const std::size_t head = keep - keep / 4;
  const std::size_t tail = keep - head;
  out.append(line.substr(0, head_bytes(line, head)));
  out.append("…");
  out.append(line.substr(tail_start(line, tail)));
}

}  // namespace

std::string elide_for_display(std::string_view utf8, std::size_t max_chars) {
  max_chars = std::max<std::size_t>(max_chars, 2);
  std::string out;
  out.reserve(std::min(utf8.size(), 4 * max_chars + 16));
  std::size_t start = 0;
  while (true) {
    const std::size_t stop = utf8.find('\n', start);
    append_elided_line(
        out, utf8.substr(start, stop == std::string_view::npos ? stop : stop - start), max_chars);
    if (stop == std::string_view::npos) break;
    out.push_back('\n');
    start = stop + 1;
  }
  return out;
}

std::string cut_log_message(std::string_view utf8) {
  if (utf8.size() <= kLogMessageBytes) return std::string(utf8);
  std::size_t keep = kLogMessageBytes;
  while (keep > 0 && continuation(utf8[keep])) --keep;
  const std::string_view rest = utf8.substr(keep);
  const auto left_out = static_cast<std::size_t>(
      std::count_if(rest.begin(), rest.end(), [](char c) { return !continuation(c); }));
  std::string out(utf8.substr(0, keep));
  out += "…(" + std::to_string(left_out) + " 文字省略)";
  return out;
}

}  // namespace plexaro::app
