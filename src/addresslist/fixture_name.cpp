#include "addresslist/address_list.h"
#include "text/text.h"

namespace plexaro::addresslist {

namespace {

bool is_digit(char32_t c) { return text::is_decimal_digit(c); }

}  // namespace

std::pair<std::string, std::optional<std::int64_t>> parse_fixture_name(std::string_view name_raw) {
  const auto no_fit = [&] {
    return std::pair<std::string, std::optional<std::int64_t>>{std::string(name_raw), std::nullopt};
  };
  const std::u32string s = text::to_u32(name_raw);

  // Walk backwards from the end: trailing number, blanks, the closing ")".
  std::size_t i = s.size();
  const std::size_t trailing_end = i;
  while (i > 0 && is_digit(s[i - 1])) --i;
  if (i == trailing_end) return no_fit();
  while (i > 0 && text::is_white_space(s[i - 1])) --i;
  if (i == 0 || s[i - 1] != U')') return no_fit();
  const std::size_t close = i - 1;

  // "ch" touching the ")" and at least one digit touching the "ch".
  if (close < 2 || s[close - 1] != U'h' || s[close - 2] != U'c') return no_fit();
  const std::size_t digits_end = close - 2;
  std::size_t digits_begin = digits_end;
  while (digits_begin > 0 && is_digit(s[digits_begin - 1])) --digits_begin;
  if (digits_begin == digits_end) return no_fit();

  // The group opens at the leftmost "(" with no ")" between it and the closing one.
  std::optional<std::size_t> open;
  for (std::size_t j = digits_begin; j > 0; --j) {
    const char32_t c = s[j - 1];
    if (c == U')') break;
    if (c == U'(') open = j - 1;
  }
  if (!open) return no_fit();

  std::size_t type_end = *open;
  while (type_end > 0 && text::is_white_space(s[type_end - 1])) --type_end;
  for (std::size_t j = 0; j < type_end; ++j) {
    if (s[j] == U'\n') return no_fit();
  }

  const auto count =
      text::read_digit_run(std::u32string_view(s).substr(digits_begin, digits_end - digits_begin))
          .value;
  if (!count) return no_fit();
  return {text::to_utf8(text::trim(std::u32string_view(s).substr(0, type_end))), count};
}

}  // namespace plexaro::addresslist
