/*
 * Turns text into 64-bit whole numbers, building the value as an unsigned magnitude and applying
 * the sign at the end. parse_whole_number first runs parse_ascii, whose verdict is final unless a
 * byte from 0x80 up sends the text back to its start, to be read code point by code point.
 * read_digit_run is a separate, unsigned reader for callers that parse what follows the digits
 * themselves. All three add digits through push_decimal_digit, which refuses a digit past the
 * limit and leaves the value unchanged.
 */
#include <limits>

#include "text/text.h"
#include "text/utf8_decode.h"

namespace plexaro::text {

namespace {

constexpr bool ascii_white_space(unsigned char b) {
  // The ASCII part of the is_white_space rule, so 0x1C to 0x1F count as well as tab, line ends and
  // blank; both readers must trim alike.
  return (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x20);
}

enum class AsciiResult { Number, NotANumber, NotAscii };

// The common case of a workbook cell: plain ASCII. No calls, one comparison per digit for the
// range. Any byte from 0x80 up hands the text to the general reader.
AsciiResult parse_ascii(std::string_view s, std::int64_t& out) {
  std::size_t pos = 0;
  std::size_t end = s.size();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  while (pos < end && ascii_white_space(at(pos))) ++pos;
  while (end > pos && ascii_white_space(at(end - 1))) --end;
  if (pos < end && at(pos) >= 0x80) return AsciiResult::NotAscii;
  // In "12" + blank + U+3000 the trimming stops at the last byte of U+3000. Without this test the
  // loop would meet the inner blank first and refuse a text that the general reader accepts.
  if (end > pos && at(end - 1) >= 0x80) return AsciiResult::NotAscii;
  if (pos == end) return AsciiResult::NotANumber;

  bool negative = false;
  if (at(pos) == '+' || at(pos) == '-') {
    negative = at(pos) == '-';
    ++pos;
  }
  // The magnitude may reach 2^63 for a negative number, one more than for a positive one, so that
  // -9223372036854775808 can be read.
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t value = 0;
  bool any_digit = false;
  bool after_underscore = false;
  bool overflow = false;
  for (; pos < end; ++pos) {
    const unsigned char b = at(pos);
    if (b >= '0' && b <= '9') {
      // The flag has to stick: in 92233720368547758087 the last 8 is refused, but the 7 after it
      // fits again and leaves a plausible value behind.
      overflow |= !push_decimal_digit(value, b - '0', limit);
      any_digit = true;
      after_underscore = false;
    } else if (b == '_') {
      // An underscore needs a digit before it: "_1" and "1__0" fail here, "1_" after the loop.
      if (!any_digit || after_underscore) return AsciiResult::NotANumber;
      after_underscore = true;
    } else if (b >= 0x80) {
      return AsciiResult::NotAscii;
    } else {
      return AsciiResult::NotANumber;
    }
  }
  if (!any_digit || after_underscore || overflow) return AsciiResult::NotANumber;
  // Negating in unsigned arithmetic is defined even for 2^63, which wraps to itself and converts
  // to the smallest int64.
  out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  return AsciiResult::Number;
}

}  // namespace

std::optional<std::int64_t> parse_whole_number(std::string_view utf8) {
  std::int64_t ascii_value = 0;
  switch (parse_ascii(utf8, ascii_value)) {
    case AsciiResult::Number:
      return ascii_value;
    case AsciiResult::NotANumber:
      return std::nullopt;
    case AsciiResult::NotAscii:
      break;
  }

  // Digits or white space beyond ASCII: walk the code points in place, still without
  // allocating.
  std::size_t pos = 0;
  std::size_t end = utf8.size();

  // Leading white space.
  while (pos < end) {
    std::size_t next = pos;
    // Decoding moves a copy of the position, so the first character that is not white space stays
    // unread for the sign and digit steps.
    if (!is_white_space(detail::decode_step(utf8, next))) break;
    pos = next;
  }
  if (pos == end) return std::nullopt;

  bool negative = false;
  if (utf8[pos] == '+' || utf8[pos] == '-') {
    negative = utf8[pos] == '-';
    ++pos;
  }

  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t value = 0;
  bool any_digit = false;
  bool after_underscore = false;
  bool overflow = false;
  while (pos < end) {
    if (utf8[pos] == '_') {
      if (!any_digit || after_underscore) return std::nullopt;
      after_underscore = true;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    const char32_t c = detail::decode_step(utf8, next);
    const auto digit = decimal_digit_value(c);
    // Not yet a failure: the character may begin the trailing white space, which the last loop
    // checks.
    if (!digit) break;
    if (!overflow && !push_decimal_digit(value, static_cast<unsigned>(*digit), limit)) {
      overflow = true;
    }
    any_digit = true;
    after_underscore = false;
    pos = next;
  }
  if (!any_digit || after_underscore) return std::nullopt;

  // Only white space may follow the digits.
  while (pos < end) {
    if (!is_white_space(detail::decode_step(utf8, pos))) return std::nullopt;
  }
  if (overflow) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

// The length counts every digit even after an overflow. Without any digit the value is 0, not
// nullopt, so callers must test the length to tell "no digits" from zero.
DigitRun read_digit_run(std::u32string_view text) {
  DigitRun run;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; run.length < text.size(); ++run.length) {
    const auto digit = decimal_digit_value(text[run.length]);
    if (!digit) break;
    if (!overflow && !push_decimal_digit(value, static_cast<unsigned>(*digit))) overflow = true;
  }
  if (!overflow) run.value = static_cast<std::int64_t>(value);
  return run;
}

}  // namespace plexaro::text
