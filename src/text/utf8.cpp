/*
 * Converts between UTF-8 and code points and cleans, escapes or trims UTF-8 text. The functions
 * that read UTF-8 walk it with detail::decode_step, which moves pos past what it consumed, so the
 * bytes from start to pos are the source of the code point just returned. Several functions copy
 * those bytes instead of encoding again.
 */
#include "text/text.h"
#include "text/utf8_decode.h"

namespace plexaro::text {

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  // Enough room in one go, as a code point takes at least one byte.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(detail::decode_step(utf8, pos));
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::string to_utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII, the bulk of every console reply, are copied as they stand.
    std::size_t ascii_end = pos;
    while (ascii_end < bytes.size() && static_cast<unsigned char>(bytes[ascii_end]) < 0x80) {
      ++ascii_end;
    }
    out.append(bytes.substr(pos, ascii_end - pos));
    pos = ascii_end;
    if (pos >= bytes.size()) break;
    const std::size_t start = pos;
    const char32_t c = detail::decode_step(bytes, pos);
    if (c == detail::replacement_character && bytes.substr(start, pos - start) != "\xEF\xBF\xBD") {
      append_utf8(out, c);
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

std::string escape_control_characters(std::string_view utf8, bool keep_line_feeds) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escaped = [](std::string& out, unsigned value) {
    out += "\\x";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
  };
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = detail::decode_step(utf8, pos);
    const std::string_view bytes = utf8.substr(start, pos - start);
    // A real U+FFFD decodes to the same value as broken input, so the source bytes decide: EF BF
    // BD is kept, while a lone FF becomes \xff.
    if (c == detail::replacement_character && bytes != "\xEF\xBF\xBD") {
      for (const char b : bytes) escaped(out, static_cast<unsigned char>(b));
    } else if ((c < 0x20 && !(keep_line_feeds && c == '\n')) || (c >= 0x7F && c <= 0x9F)) {
      // Escaped by code point, not by byte: U+0085, stored as C2 85, becomes \x85.
      escaped(out, static_cast<unsigned>(c));
    } else {
      out.append(bytes);
    }
  }
  return out;
}

std::string trim(std::string_view utf8) {
  // One forward pass: the text kept runs from the first non-white code point to the end of the
  // last one. Bytes are copied unchanged, so invalid sequences inside survive as they were.
  std::size_t pos = 0;
  // The size marks "nothing found yet", since a real start is smaller. For two blanks, "ab" and a
  // blank, begin becomes 2 and end 4; with white space alone, end stays 0 and the result is empty.
  std::size_t begin = utf8.size();
  std::size_t end = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = detail::decode_step(utf8, pos);
    if (!is_white_space(c)) {
      if (begin == utf8.size()) begin = start;
      end = pos;
    }
  }
  if (begin >= end) return {};
  return std::string(utf8.substr(begin, end - begin));
}

// Code points have a fixed width, so this overload can step back from the end and leave the middle
// unread.
std::u32string trim(std::u32string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_white_space(text[begin])) ++begin;
  while (end > begin && is_white_space(text[end - 1])) --end;
  return std::u32string(text.substr(begin, end - begin));
}

bool is_blank(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Stops at the first visible character; an empty text never gets here and counts as blank.
    if (!is_white_space(detail::decode_step(utf8, pos))) return false;
  }
  return true;
}

}  // namespace plexaro::text
