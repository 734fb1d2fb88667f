#include "addresslist/address_list.h"
#include "text/text.h"

namespace plexaro::addresslist {

namespace {

bool is_digit(char32_t c) { return text::is_decimal_digit(c); }
// The only decimal digits in ASCII.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Value of the digits s[begin, end), nullopt on overflow of 64 bits.
std::optional<std::int64_t> digits_value(std::u32string_view s, std::size_t begin,
                                         std::size_t end) {
  return text::read_digit_run(s.substr(begin, end - begin)).value;
}
std::optional<std::int64_t> digits_value(std::string_view s, std::size_t begin, std::size_t end) {
  // The bytes are ASCII digits: their value needs no decoding, only the shared overflow step.
  std::uint64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!text::push_decimal_digit(value, static_cast<unsigned>(s[i] - '0'))) return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

struct NameParts {
  std::size_t type_end;  // the type name is s[0, type_end), still to be trimmed
  std::int64_t count;
};

// The parts of a name given as code points; an ASCII name is read as its bytes, which are its
// code points, so that the common case skips decoding.
template <class View>
std::optional<NameParts> name_parts(View s) {
  // Walk backwards from the end: trailing number, blanks, the closing ")".
  std::size_t i = s.size();
  const std::size_t trailing_end = i;
  while (i > 0 && is_digit(s[i - 1])) --i;
  if (i == trailing_end) return std::nullopt;
  while (i > 0 && text::is_white_space(s[i - 1])) --i;
  if (i == 0 || s[i - 1] != ')') return std::nullopt;
  const std::size_t close = i - 1;

  // "ch" touching the ")" and at least one digit touching the "ch".
  if (close < 2 || s[close - 1] != 'h' || s[close - 2] != 'c') return std::nullopt;
  const std::size_t digits_end = close - 2;
  std::size_t digits_begin = digits_end;
  while (digits_begin > 0 && is_digit(s[digits_begin - 1])) --digits_begin;
  if (digits_begin == digits_end) return std::nullopt;

  // The group opens at the leftmost "(" with no ")" between it and the closing one.
  std::optional<std::size_t> open;
  for (std::size_t j = digits_begin; j > 0; --j) {
    const auto c = s[j - 1];
    if (c == ')') break;
    if (c == '(') open = j - 1;
  }
  if (!open) return std::nullopt;

  std::size_t type_end = *open;
  while (type_end > 0 && text::is_white_space(s[type_end - 1])) --type_end;
  for (std::size_t j = 0; j < type_end; ++j) {
    if (s[j] == '\n') return std::nullopt;
  }

  const auto count = digits_value(s, digits_begin, digits_end);
  if (!count) return std::nullopt;
  return NameParts{type_end, *count};
}

bool is_ascii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

void parse_fixture_name(std::string_view name_raw, std::string& type_name,
                        std::optional<std::int64_t>& channel_count) {
  if (is_ascii(name_raw)) {
    const auto parts = name_parts(name_raw);
    if (!parts) {
      type_name.assign(name_raw);
      channel_count.reset();
      return;
    }
    std::size_t begin = 0;
    while (begin < parts->type_end && text::is_white_space(name_raw[begin])) ++begin;
    type_name.assign(name_raw.substr(begin, parts->type_end - begin));
    channel_count = parts->count;
    return;
  }
  const std::u32string s = text::to_u32(name_raw);
  const auto parts = name_parts(std::u32string_view(s));
  if (!parts) {
    type_name.assign(name_raw);
    channel_count.reset();
    return;
  }
  type_name = text::to_utf8(text::trim(std::u32string_view(s).substr(0, parts->type_end)));
  channel_count = parts->count;
}

std::pair<std::string, std::optional<std::int64_t>> parse_fixture_name(std::string_view name_raw) {
  std::pair<std::string, std::optional<std::int64_t>> parsed;
  parse_fixture_name(name_raw, parsed.first, parsed.second);
  return parsed;
}

}  // namespace plexaro::addresslist
