/*
 * Pins the exact text that quote_text and list_text return. Single quotes enclose a text unless it
 * holds a single quote and no double quote, in which case double quotes do. A table drives the
 * quoting test, and the list tests then check that strings keep that quoting inside brackets while
 * integers stay bare.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/text.h"

namespace {

using plexaro::text::list_text;
using plexaro::text::quote_text;

struct QuoteCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  std::string input;
  std::string expected;
};

class QuoteTextTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTextTest, Quotes) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(quote_text(c.input), c.expected);
}

// Inputs with a NUL pass their length, because a plain literal would end at it. Some literals are
// split in two because a following letter such as B is a hex digit and would be read into the
// escape before it.
const QuoteCase quote_cases[] = {
    {"plain", "Spot", "'Spot'"},
    {"empty", "", "''"},
    {"single_quote", "it's", "\"it's\""},
    {"double_quote", "say \"hi\"", "'say \"hi\"'"},
    {"both_quotes", "it's \"x\"", "'it\\'s \"x\"'"},
    {"backslash", "a\\b", "'a\\\\b'"},
    {"backslash_with_single_quote", "\\'", "\"\\\\'\""},
    {"tab", "\t", "'\\t'"},
    {"line_breaks", "a\r\nb", "'a\\r\\nb'"},
    {"control_character", std::string("\x01\x7f", 2), "'\\x01\\x7f'"},
    {"nul", std::string("a\0b", 3), "'a\\x00b'"},
    {"plain_blank_stays", "Wash 1", "'Wash 1'"},
    {"ideographic_space",
     "A\xE3\x80\x80"
     "B",
     "'A\\u3000B'"},
    {"no_break_space", "\xC2\xA0", "'\\xa0'"},
    {"zero_width_space", "\xE2\x80\x8B", "'\\u200b'"},
    {"line_separator", "\xE2\x80\xA8", "'\\u2028'"},
    {"private_use_plane", "\xF3\xB0\x80\x80", "'\\U000f0000'"},
    {"japanese", "\xE3\x82\xB9\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x88",
     "'\xE3\x82\xB9\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x88'"},
    {"emoji", "\xF0\x9F\x92\xA1", "'\xF0\x9F\x92\xA1'"},
    {"accented", "Caf\xC3\xA9", "'Caf\xC3\xA9'"},
    {"invalid_utf8_as_replacement", "a\xFF", "'a\xEF\xBF\xBD'"},
};

INSTANTIATE_TEST_SUITE_P(Table, QuoteTextTest, ::testing::ValuesIn(quote_cases),
                         [](const ::testing::TestParamInfo<QuoteCase>& info) {
                           return info.param.name;
                         });

// One empty string gives [''] and no element gives [], so the two lists stay distinguishable.
TEST(ListTextTest, Texts) {
  EXPECT_EQ(list_text(std::vector<std::string>{"Spot", "Wash"}), "['Spot', 'Wash']");
  EXPECT_EQ(list_text(std::vector<std::string>{"it's", "nan", "\t"}), "[\"it's\", 'nan', '\\t']");
  EXPECT_EQ(list_text(std::vector<std::string>{""}), "['']");
  EXPECT_EQ(list_text(std::vector<std::string>{}), "[]");
}

TEST(ListTextTest, Numbers) {
  EXPECT_EQ(list_text(std::vector<std::int64_t>{801, 802}), "[801, 802]");
  EXPECT_EQ(list_text(std::vector<std::int64_t>{-5, 0, 7}), "[-5, 0, 7]");
  // The lowest value has no positive counterpart in 64 bits, so negating it before printing would
  // overflow.
  EXPECT_EQ(list_text(std::vector<std::int64_t>{INT64_MIN}), "[-9223372036854775808]");
  EXPECT_EQ(list_text(std::vector<std::int64_t>{}), "[]");
}

}  // namespace
