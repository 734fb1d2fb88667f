// The two whole-number rules: a text (text::parse_whole_number) and a workbook cell
// (addresslist::read_whole_number). ASCII texts are checked against a plain reference reading;
// every text must read the same with full-width digits and with Unicode blanks around it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "addresslist/address_list.h"
#include "fuzz_support.h"
#include "text/text.h"

namespace {

using plexaro::fuzz::shown;
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

// White space among the ASCII characters: Zs or bidi class WS, B or S.
bool ascii_blank(char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Works by narrowing the view: blanks off both ends, then at most one sign, then digits up to the
// end. "+" leaves nothing and "--1" leaves "-1", so both give nullopt.
std::optional<std::int64_t> reference(std::string_view s) {
  while (!s.empty() && ascii_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_blank(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  u128 magnitude = 0;
  // Clamping at 2^64 keeps the next step's product far below 2^128 however many digits follow, and
  // a clamped value still lies above both limits tested after the loop.
  constexpr u128 cap = static_cast<u128>(1) << 64;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_') {
      // An underscore counts only between two digits: "1_000" reads as 1000, while "_1", "1_" and
      // "1__0" give nullopt. The position tests come first, so neither neighbour is read outside
      // the view.
      if (i == 0 || i + 1 == s.size() || !ascii_digit(s[i - 1]) || !ascii_digit(s[i + 1])) {
        return std::nullopt;
      }
      continue;
    }
    if (!ascii_digit(s[i])) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<unsigned>(s[i] - '0');
    if (magnitude > cap) magnitude = cap;
  }
  const auto limit = static_cast<u128>(INT64_MAX);
  if (negative) {
    // The negative side reaches one further, to 2^63, so "-9223372036854775808" reads although its
    // positive twin does not. Negating in 128 bits keeps that value from overflowing.
    if (magnitude > limit + 1) return std::nullopt;
    return static_cast<std::int64_t>(-static_cast<i128>(magnitude));
  }
  if (magnitude > limit) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

void check_text(const std::string& s) {
  using namespace plexaro;
  const auto value = text::parse_whole_number(s);
  bool ascii = true;
  for (const char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    PLEXARO_FUZZ_CHECK(value == reference(s), shown(s));
  }
  if (!fuzz::is_valid_utf8(s)) return;

  // Full-width digits carry the same values; the ideographic space and the no-break space are
  // blanks like any other.
  std::string wide;
  // Working byte by byte is enough, because no byte of a multi-byte UTF-8 sequence falls in the
  // range of '0' to '9'. The digit 7 becomes U+FF17.
  for (const char c : s) {
    if (ascii_digit(c)) {
      wide += text::to_utf8(static_cast<char32_t>(0xFF10 + (c - '0')));
    } else {
      wide += c;
    }
  }
  PLEXARO_FUZZ_CHECK(text::parse_whole_number(wide) == value, shown(s));
  PLEXARO_FUZZ_CHECK(text::parse_whole_number("\xE3\x80\x80" + s + "\xC2\xA0 ") == value, shown(s));
  if (value) {
    PLEXARO_FUZZ_CHECK(text::parse_whole_number(std::to_string(*value)) == value, shown(s));
  }
}

void check_cell(plexaro::fuzz::Input& in) {
  using namespace plexaro::addresslist;
  xlsx::Cell cell;
  // The fixed-size fields are drawn first, since the text takes whatever input is left.
  cell.kind = static_cast<xlsx::CellKind>(in.byte() % 6);
  cell.number = in.raw<double>();
  cell.boolean = in.flag();
  const std::string text(in.rest());
  cell.text = text;
  const auto value = read_whole_number(cell);

  std::optional<std::int64_t> expected;
  switch (cell.kind) {
    case xlsx::CellKind::Number:
      // The upper bound is exclusive because INT64_MAX has no exact double, while 2^63 has one.
      // Testing the truncated value before the cast avoids undefined behaviour; -1.9 gives -1.
      if (std::isfinite(cell.number) && std::trunc(cell.number) >= -9223372036854775808.0 &&
          std::trunc(cell.number) < 9223372036854775808.0) {
        expected = static_cast<std::int64_t>(std::trunc(cell.number));
      }
      break;
    case xlsx::CellKind::Boolean:
      expected = cell.boolean ? 1 : 0;
      break;
    case xlsx::CellKind::Text:
      // Only the agreement of cell and text reading is tested here; check_text covers the parsing
      // itself.
      expected = plexaro::text::parse_whole_number(text);
      break;
    default:
      break;
  }
  PLEXARO_FUZZ_CHECK(value == expected, "kind " + std::to_string(static_cast<int>(cell.kind)) +
                                            " number " + std::to_string(cell.number) + " text " +
                                            shown(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plexaro::fuzz::Input in(data, size);
  if (in.byte() % 2 == 0) {
    check_text(std::string(in.rest()));
  } else {
    check_cell(in);
  }
  return 0;
}
