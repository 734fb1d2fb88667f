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

// White space removed at both ends (the Unicode rule above).
std::string trim(std::string_view utf8);
std::u32string trim(std::u32string_view text);
// True for an empty text or one made of white space only.
bool is_blank(std::string_view utf8);

// Full Unicode upper-case mapping with the root locale, special casing included (ß -> SS).
std::string to_upper(std::string_view utf8);

// A whole number read from a text: white space at both ends removed, an optional ASCII sign,
// one or more decimal digits of any script, a single underscore allowed between two digits.
// nullopt where the text is no whole number, or the value does not fit 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view utf8);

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
