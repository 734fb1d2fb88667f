/*
 * Pins down the character classes, trimming, case mapping, search folding and UTF-8 conversion
 * declared in text/text.h, using fixed inputs and spelled-out results. The tests share no state,
 * so they can run alone or in any order. The character tests take single code points; the string
 * tests mostly spell non-ASCII text as UTF-8 bytes, so an expected value shows the exact encoding
 * that must come out.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace {

namespace text = plexaro::text;

TEST(WhiteSpaceTest, CharactersIn) {
  // Wider than Unicode's White_Space property: the separators 0x1C to 0x1F count too, as do the
  // no-break spaces 0xA0 and 0x202F.
  const char32_t in[] = {U' ',   U'\t',  U'\n',  U'\v',  U'\f',  U'\r',  0x1C,
                         0x1D,   0x1E,   0x1F,   0x85,   0xA0,   0x1680, 0x2000,
                         0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : in)
    EXPECT_TRUE(text::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpaceTest, CharactersOut) {
  // Several entries sit right beside an accepted one: 0x08 before tab, 0x1B before 0x1C, 0x200B
  // after 0x200A, 0x3001 after 0x3000. 0x110000 is one past the last code point and must simply
  // give false.
  const char32_t out[] = {U'a',   U'0',   U'_',   0x00,   0x08,   0x1B,    0x7F,
                          0x200B, 0x2060, 0xFEFF, 0x3001, 0xFF10, 0x110000};
  for (char32_t c : out)
    EXPECT_FALSE(text::is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpaceTest, TrimAndBlank) {
  // Multi-byte spaces go as whole characters from both ends, while the space inside "Spot 1"
  // stays.
  EXPECT_EQ(text::trim("\xE3\x80\x80 Spot 1\t\xC2\xA0\n"), "Spot 1");
  // A zero-width space is not white space here, so it survives trimming and, further down, keeps a
  // text from being blank.
  EXPECT_EQ(text::trim("\xE2\x80\x8BX"), "\xE2\x80\x8BX");
  EXPECT_EQ(text::trim(" \t "), "");
  EXPECT_EQ(text::trim(std::u32string_view(U"\u3000a b\u3000")), U"a b");
  EXPECT_EQ(text::trim(std::u32string_view(U"\u3000 ")), U"");
  EXPECT_TRUE(text::is_blank(""));
  EXPECT_TRUE(text::is_blank(" \r\n\xE3\x80\x80"));
  EXPECT_FALSE(text::is_blank(" \xE2\x80\x8B "));
  EXPECT_FALSE(text::is_blank(" x "));
}

TEST(DecimalDigitTest, Values) {
  EXPECT_EQ(text::decimal_digit_value(U'7'), 7);
  EXPECT_EQ(text::decimal_digit_value(0xFF19), 9);   // full-width 9
  EXPECT_EQ(text::decimal_digit_value(0x0663), 3);   // Arabic-Indic 3
  EXPECT_EQ(text::decimal_digit_value(0x1D7CE), 0);  // mathematical bold 0
  EXPECT_FALSE(text::decimal_digit_value(U'a'));
  EXPECT_FALSE(text::decimal_digit_value(0xB2));    // superscript two: not Nd
  EXPECT_FALSE(text::decimal_digit_value(0x4E09));  // 三
  EXPECT_TRUE(text::is_decimal_digit(0xFF10));
  // Roman numeral one is a letter-like number (Nl), so it has no decimal digit value.
  EXPECT_FALSE(text::is_decimal_digit(0x2160));
}

TEST(PrintableTest, Classes) {
  EXPECT_TRUE(text::is_printable(U' '));
  EXPECT_TRUE(text::is_printable(U'~'));
  EXPECT_TRUE(text::is_printable(0x30B9));  // ス
  EXPECT_TRUE(text::is_printable(0xFFFD));
  EXPECT_FALSE(text::is_printable(U'\t'));
  EXPECT_FALSE(text::is_printable(0x7F));
  // Of the space characters only U+0020 is shown to be printable; the no-break space is refused.
  EXPECT_FALSE(text::is_printable(0xA0));
  EXPECT_FALSE(text::is_printable(0xAD));    // soft hyphen, Cf
  EXPECT_FALSE(text::is_printable(0xE000));  // private use
  EXPECT_FALSE(text::is_printable(0xD800));  // surrogate
  EXPECT_FALSE(text::is_printable(0x0378));  // unassigned
  EXPECT_FALSE(text::is_printable(0x2029));
}

TEST(UpperCaseTest, FullMapping) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A hex escape takes every hex digit after it, so "\x9F" and "e" must be separate literals or
  // the e would join the escape. Results may change length: one ß becomes two letters.
  const Case cases[] = {
      {"spot wash", "SPOT WASH"},
      {"Stra\xC3\x9F"
       "e",
       "STRASSE"},  // ß -> SS
      {"\xEF\xAC\x81"
       "lter",
       "FILTER"},         // ﬁ ligature -> FI
      {"\xC4\xB1", "I"},  // dotless ı -> I
      {"i", "I"},         // root locale, not Turkish
      {"caf\xC3\xA9", "CAF\xC3\x89"},
      {"\xEF\xBD\x81", "\xEF\xBC\xA1"},  // full-width a -> A
      {"\xE3\x82\xB9\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x88",
       "\xE3\x82\xB9\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x88"},
      {"led\xE3\x80\x80par", "LED\xE3\x80\x80PAR"},
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // Deseret, outside the BMP
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::to_upper(c.input), c.expected) << c.input;
}

// Folded for the choice filter: what a technician types meets the name however it is written.
TEST(SearchKeyTest, FoldsCaseWidthAndForm) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Folding goes beyond lower-casing: the seven half-width katakana code points become five,
  // because each voiced mark joins the kana before it, and the single character U+3314 becomes two
  // kana.
  const Case cases[] = {
      {"Zeta SPOT 7R", "zeta spot 7r"},
      {"\xEF\xBC\xAD\xEF\xBC\xA1\xEF\xBC\xA3\xE3\x80\x80\xEF\xBC\xA1\xEF\xBD\x95\xEF\xBD\x92\xEF"
       "\xBD\x81",
       "mac aura"},  // full width, ideographic space
      {"\xEF\xBE\x91\xEF\xBD\xB0\xEF\xBE\x8B\xEF\xBE\x9E\xEF\xBE\x9D\xEF\xBD\xB8\xEF\xBE\x9E",
       "\xE3\x83\xA0\xE3\x83\xBC\xE3\x83\x93\xE3\x83\xB3\xE3\x82\xB0"},  // half-width katakana,
                                                                         // voiced marks joined
      {"Stra\xC3\x9F"
       "e",
       "strasse"},
      {"cafe\xCC\x81", "caf\xC3\xA9"},  // composed
      {"\xEF\xAC\x83x", "ffix"},        // ligature: longer than its source
      {"\xE3\x8C\x94", "\xE3\x82\xAD\xE3\x83\xAD"},
      {"a\x80z", "a\xEF\xBF\xBDz"},  // invalid byte
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::search_key(c.input), c.expected) << c.input;
}

TEST(Utf8Test, RoundTripAndInvalid) {
  // One character each of 1, 2, 3 and 4 bytes: ten bytes decode to four code points.
  const std::string mixed = "A\xC3\xA9\xE3\x82\xB9\xF0\x9F\x92\xA1";
  EXPECT_EQ(text::to_u32(mixed), std::u32string(U"A\u00e9\u30b9\U0001F4A1"));
  EXPECT_EQ(text::to_utf8(text::to_u32(mixed)), mixed);
  EXPECT_EQ(text::to_utf8(U'\u3000'), "\xE3\x80\x80");

  // Stray continuation, truncated sequence, overlong form, encoded surrogate.
  EXPECT_EQ(text::to_u32("a\x80z"), std::u32string(U"a\uFFFDz"));
  // E3 82 is a valid beginning cut short, so both bytes together give one U+FFFD. In the cases
  // below no byte pair begins a valid sequence, so each byte gets its own.
  EXPECT_EQ(text::to_u32("a\xE3\x82"), std::u32string(U"a\uFFFD"));
  EXPECT_EQ(text::to_u32("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));
  EXPECT_EQ(text::to_u32("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"));
  // Would decode to U+110000, just past the Unicode range.
  EXPECT_EQ(text::to_u32("\xF4\x90\x80\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD\uFFFD"));
  // A lone surrogate cannot be encoded in UTF-8, so U+FFFD is written in its place.
  EXPECT_EQ(text::to_utf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
