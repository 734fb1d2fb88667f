/*
 * Builds bracketed lists for log lines. Numbers are written directly, while each text passes
 * through quote_text, which decodes it one code point at a time and escapes what would be
 * invisible or end the quotes early.
 */
#include "text/text.h"
#include "text/utf8_decode.h"

namespace plexaro::text {

namespace {

void append_hex_escape(std::string& out, char32_t c) {
  static constexpr char digits[] = "0123456789abcdef";
  int width = 8;
  if (c < 0x100) {
    out += "\\x";
    width = 2;
  } else if (c < 0x10000) {
    out += "\\u";
    width = 4;
  } else {
    out += "\\U";
  }
  // Highest digit first: a width of 4 shifts by 12, 8, 4 and 0.
  for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(digits[(c >> shift) & 0xF]);
  }
}

}  // namespace

std::string quote_text(std::string_view utf8) {
  const bool has_single = utf8.find('\'') != std::string_view::npos;
  const bool has_double = utf8.find('"') != std::string_view::npos;
  // Double quotes are used only where they save escaping. A text with both kinds gets single
  // quotes, and its own single quotes are escaped.
  const char quote = has_single && !has_double ? '"' : '\'';

  std::string out;
  out.reserve(utf8.size() + 2);
  out.push_back(quote);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = detail::decode_step(utf8, pos);
    if (c == static_cast<char32_t>(quote) || c == '\\') {
      out.push_back('\\');
      // The narrowing loses nothing, as c is a quote or a backslash here, both ASCII.
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (!is_printable(c)) {
      append_hex_escape(out, c);
    } else if (c == detail::replacement_character) {
      // Invalid bytes are shown as the replacement character, not copied through.
      out += to_utf8(c);
    } else {
      out.append(utf8.substr(start, pos - start));
    }
  }
  out.push_back(quote);
  return out;
}

std::string list_text(const std::vector<std::int64_t>& numbers) {
  std::string out = "[";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(numbers[i]);
  }
  out += ']';
  return out;
}

std::string list_text(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += quote_text(texts[i]);
  }
  out += ']';
  return out;
}

}  // namespace plexaro::text
