#include "text/text.h"

namespace plexaro::text {

namespace {

constexpr char esc = '\x1B';
constexpr char bel = '\x07';

bool in_range(char c, unsigned lo, unsigned hi) {
  const auto b = static_cast<unsigned char>(c);
  return b >= lo && b <= hi;
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Moves past a CSI body (the bytes after ESC [). A well-formed body ends in its final byte,
// which goes with it; a body cut short by any other byte ends before that byte, so a line end
// or a letter of the next word is never swallowed by a broken sequence.
std::size_t skip_csi_body(std::string_view s, std::size_t pos) {
  while (pos < s.size() && in_range(s[pos], 0x30, 0x3F)) ++pos;
  while (pos < s.size() && in_range(s[pos], 0x20, 0x2F)) ++pos;
  if (pos < s.size() && in_range(s[pos], 0x40, 0x7E)) ++pos;
  return pos;
}

// Moves past a string body (OSC and its kin) and its terminator, BEL or ESC \. A body
// without a terminator stops before the line end: a listing line must not vanish because a
// title sequence was left open.
std::size_t skip_string_body(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == bel) return pos + 1;
    if (c == esc && pos + 1 < s.size() && s[pos + 1] == '\\') return pos + 2;
    if (is_line_end(c)) return pos;
    ++pos;
  }
  return pos;
}

}  // namespace

std::string strip_terminal_sequences(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t next_esc = utf8.find(esc, pos);
    if (next_esc == std::string_view::npos) {
      out.append(utf8.substr(pos));
      break;
    }
    out.append(utf8.substr(pos, next_esc - pos));
    pos = next_esc + 1;
    if (pos >= utf8.size()) break;
    const char kind = utf8[pos];
    if (kind == '[') {
      pos = skip_csi_body(utf8, pos + 1);
    } else if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
      pos = skip_string_body(utf8, pos + 1);
    } else if (in_range(kind, 0x20, 0x2F)) {
      // ESC, intermediates, final: the character-set designations such as ESC ( B.
      std::size_t end = pos;
      while (end < utf8.size() && in_range(utf8[end], 0x20, 0x2F)) ++end;
      if (end < utf8.size() && in_range(utf8[end], 0x30, 0x7E)) ++end;
      pos = end;
    } else if (in_range(kind, 0x30, 0x7E)) {
      ++pos;
    }
    // Any other byte after ESC is kept: only the ESC itself is dropped.
  }
  return out;
}

}  // namespace plexaro::text
