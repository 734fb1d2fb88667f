/*
 * Checks how parse_whole_number reads a whole text as one signed 64-bit number, and how
 * read_digit_run reads just the digits at the start of a text. The first is driven by a table that
 * runs twice, once as written and once wrapped in ideographic spaces, so a new row must hold in
 * both forms. The second has its own small table, because it reports a length as well as a value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/text.h"

namespace {

using plexaro::text::parse_whole_number;

struct Case {
  const char* name;
  std::string input;
  // nullopt means that the text must be refused, which differs from reading it as 0.
  std::optional<std::int64_t> expected;
};

class WholeNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(WholeNumberTest, Reads) {
  const Case& c = GetParam();
  EXPECT_EQ(parse_whole_number(c.input), c.expected) << "input: " << c.input;
}

// Ideographic spaces around a text change nothing, and they steer pure-ASCII input away from
// the ASCII shortcut, so both readers must agree on every case.
TEST_P(WholeNumberTest, SameWithIdeographicSpacesAround) {
  const Case& c = GetParam();
  // The wrapping must not rescue a bad text either: the empty input becomes two ideographic
  // spaces, which still hold no number.
  const std::string wrapped = "\xE3\x80\x80" + c.input + "\xE3\x80\x80";
  EXPECT_EQ(parse_whole_number(wrapped), c.expected) << "input: " << wrapped;
}

// Accepted texts come first, refused ones after the blank line. An underscore counts only singly
// and between two digits, so 1_000 is 1000 while 1__0, _1 and 1_ are refused. The 64-bit range is
// not symmetric: 9223372036854775808 is refused, yet the same digits after a minus sign are
// INT64_MIN.
const Case cases[] = {
    {"plain", "8000", 8000},
    {"blanks_around", "  8000  ", 8000},
    {"tabs_and_line_breaks_around", "\t\r\n8000\n", 8000},
    {"full_width_digits", "\xEF\xBC\x93\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90", 30000},
    {"arabic_indic_digits", "\xD9\xA4\xD9\xA2", 42},
    {"mixed_scripts",
     "1\xEF\xBC\x92"
     "3",
     123},
    {"ideographic_spaces_around",
     "\xE3\x80\x80"
     "30000\xE3\x80\x80",
     30000},
    {"no_break_space_around",
     "\xC2\xA0"
     "7\xC2\xA0",
     7},
    {"underscore_between_digits", "1_000", 1000},
    {"underscores_in_groups", "1_000_000", 1000000},
    {"underscore_between_full_width", "\xEF\xBC\x91_\xEF\xBC\x92", 12},
    {"leading_zeros", "0012", 12},
    {"zero", "0", 0},
    {"negative", "-1", -1},
    {"negative_zero", "-0", 0},
    {"plus_with_blanks", "  +12  ", 12},
    {"int64_max", "9223372036854775807", INT64_MAX},
    {"int64_min", "-9223372036854775808", INT64_MIN},
    {"many_leading_zeros_no_overflow", "000000000000000000000000042", 42},

    {"overflow", "9223372036854775808", std::nullopt},
    {"overflow_negative", "-9223372036854775809", std::nullopt},
    {"overflow_long", "123456789012345678901234567890", std::nullopt},
    {"decimal_point", "1.5", std::nullopt},
    {"decimal_zero_fraction", "12.0", std::nullopt},
    {"exponent", "1e3", std::nullopt},
    {"letters", "abc", std::nullopt},
    {"unit_suffix", "16ch", std::nullopt},
    {"hex", "0x10", std::nullopt},
    {"error_value", "#N/A", std::nullopt},
    {"empty", "", std::nullopt},
    {"blank_only", "   ", std::nullopt},
    {"ideographic_space_only", "\xE3\x80\x80", std::nullopt},
    {"blank_between_digits", "1 000", std::nullopt},
    {"ideographic_space_between_digits",
     "1\xE3\x80\x80"
     "0",
     std::nullopt},
    {"sign_only", "-", std::nullopt},
    {"blank_after_sign", "- 1", std::nullopt},
    {"double_sign", "--1", std::nullopt},
    {"full_width_minus",
     "\xEF\xBC\x8D"
     "1",
     std::nullopt},
    {"full_width_plus",
     "\xEF\xBC\x8B"
     "1",
     std::nullopt},
    {"minus_sign_u2212",
     "\xE2\x88\x92"
     "1",
     std::nullopt},
    {"double_underscore", "1__0", std::nullopt},
    {"leading_underscore", "_1", std::nullopt},
    {"trailing_underscore", "1_", std::nullopt},
    {"underscore_after_sign", "-_1", std::nullopt},
    {"zero_width_space_around",
     "\xE2\x80\x8B"
     "1",
     std::nullopt},
    {"superscript_digit", "\xC2\xB2", std::nullopt},
    {"roman_numeral", "\xE2\x85\xA0", std::nullopt},
    {"invalid_utf8", "1\xFF", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, WholeNumberTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// The digit run that the name, channel-count and listing readers share: where it stops and
// where 64 bits end.
TEST(DigitRunTest, StopsAtTheFirstNonDigitAndRefusesOverflow) {
  // The length counts code points, not bytes: two full-width digits give 2. An empty run has
  // length 0 and value 0, so a reader must look at the length to learn whether there were digits.
  struct RunCase {
    std::u32string input;
    std::size_t length;
    std::optional<std::int64_t> value;
  };
  // Overflow clears the value but not the length. The last row still reports its 20 digits and
  // stops before the point, so a reader can go on behind a number that is too large.
  const RunCase runs[] = {
      {U"", 0, 0},
      {U"ch", 0, 0},
      {U"16ch", 2, 16},
      {U"\uFF11\uFF16 ch", 2, 16},
      {U"0042", 4, 42},
      {U"9223372036854775807", 19, INT64_MAX},
      {U"9223372036854775808", 19, std::nullopt},
      {U"99999999999999999999.1", 20, std::nullopt},
  };
  for (const RunCase& c : runs) {
    const auto run = plexaro::text::read_digit_run(c.input);
    // The distance from the start of the table gives the row number, which works because c is a
    // reference into runs and not a copy.
    EXPECT_EQ(run.length, c.length) << "case " << (&c - runs);
    EXPECT_EQ(run.value, c.value) << "case " << (&c - runs);
  }
}

}  // namespace
