// The Unicode text rules that every module uses on user text: white space, full upper case,
// decimal digits, the whole number read from a text, and the list text shown in log lines.
// Everything here is pure and may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::text {

// UTF-8 <-> code points. Invalid sequences decode as U+FFFD.
std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);
std::string to_utf8(char32_t c);

// The UTF-8 of one code point written at `out` (room for four bytes), returning the end of what
// was written. A surrogate or a value past U+10FFFF is written as U+FFFD. Inline, because the
// workbook reader calls it for every character reference and escape of a sheet.
inline char* put_utf8(char* out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}
inline void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, put_utf8(bytes, c));
}

// The bytes as well-formed UTF-8: each invalid sequence replaced by U+FFFD as to_u32 would,
// without widening the text to code points first.
std::string valid_utf8(std::string_view bytes);

// White space: general category Zs, or bidi class WS, B or S.
bool is_white_space(char32_t c);
// The decimal value of a Unicode decimal digit (general category Nd), else nullopt.
std::optional<int> decimal_digit_value(char32_t c);
bool is_decimal_digit(char32_t c);
// Printable as a list text shows it: not a control, format, surrogate, private-use,
// unassigned or separator character, except the plain blank U+0020.
bool is_printable(char32_t c);

// Whether a character may be placed into a console command line: not a control character
// (C0, DEL, C1, which a line editor may act on: backspace, escape sequences, ^C, tab completion)
// and not a line or paragraph separator (U+2028, U+2029), which a console may take for a line
// end. Blanks of every kind, format characters and Japanese text may.
bool is_command_line_character(char32_t c);
// The text with every character that may not stand in a command line removed, each invalid
// UTF-8 sequence written as U+FFFD. Everything else is kept byte for byte.
std::string command_line_text(std::string_view utf8);

// White space removed at both ends (the Unicode rule above).
std::string trim(std::string_view utf8);
std::u32string trim(std::u32string_view text);
// True for an empty text or one made of white space only.
bool is_blank(std::string_view utf8);

// Full Unicode upper-case mapping with the root locale, special casing included (ß -> SS).
std::string to_upper(std::string_view utf8);

// A text as a search compares it: Unicode NFKC with case folding, so that "ＭＡＣ", "Mac" and
// "MAC" meet, and half-width katakana meet full-width ones. Invalid bytes become U+FFFD.
std::string search_key(std::string_view utf8);

// A whole number read from a text: white space at both ends removed, an optional ASCII sign,
// one or more decimal digits of any script, a single underscore allowed between two digits.
// nullopt where the text is no whole number, or the value does not fit 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view utf8);

// One more decimal digit on a value that must stay within `limit`: false, the value left as it
// was, where the digit would take it past the limit. Every digit reader tests its overflow
// here, so that all of them agree where 64 bits end.
constexpr bool push_decimal_digit(std::uint64_t& value, unsigned digit,
                                  std::uint64_t limit = std::uint64_t{INT64_MAX}) {
  if (value > (limit - digit) / 10) return false;
  value = value * 10 + digit;
  return true;
}
// The run of decimal digits (any script) at the start of `text`: how many code points it takes,
// and its value, nullopt where the value does not fit 64 bits.
struct DigitRun {
  std::size_t length = 0;
  std::optional<std::int64_t> value;
};
DigitRun read_digit_run(std::u32string_view text);

// One text item as a list text writes it, quotes included: 'Spot', "it's", '\t'.
std::string quote_text(std::string_view utf8);
// The text for a terminal: every control character (C0, DEL and C1) and every byte of an
// invalid UTF-8 sequence written as backslash x and two lowercase hex digits, so that text
// from a workbook or a console cannot move the cursor, clear the screen or retitle the window.
// Everything else, backslashes included, stays as it is. With keep_line_feeds, a message of
// several lines keeps its line feeds (and only those).
std::string escape_control_characters(std::string_view utf8, bool keep_line_feeds = false);
// "[1, 2, 3]" and "['Spot', 'Wash']".
std::string list_text(const std::vector<std::int64_t>& numbers);
std::string list_text(const std::vector<std::string>& texts);

// The text with the terminal's control sequences taken out, as the console sends them around
// its replies: ESC [ ... final byte, the two-byte ESC sequences, the character-set
// designations (ESC ( B), and the string sequences (ESC ] ... up to BEL or ESC \, and
// likewise ESC P, X, ^, _), which, left open, end before the line end. A sequence broken off
// by an unexpected byte ends before that byte. Every other byte is kept as received.
std::string strip_terminal_sequences(std::string_view utf8);

}  // namespace plexaro::text
