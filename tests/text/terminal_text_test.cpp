// Text bound for a terminal or a log: control characters escaped, invalid UTF-8 replaced
// without widening.
#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace {

using plexaro::text::escape_control_characters;
using plexaro::text::to_u32;
using plexaro::text::to_utf8;
using plexaro::text::valid_utf8;

TEST(EscapeControlCharacters, EscapesControlsAndBrokenBytesOnly) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"Spot 575", "Spot 575"},
      {"照明 \xE2\x98\x85 C:\\MA", "照明 \xE2\x98\x85 C:\\MA"},
      // Retitling and clearing the terminal.
      {"\x1b]0;owned\x07Spot", "\\x1b]0;owned\\x07Spot"},
      {"\x1b[2JWash", "\\x1b[2JWash"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tline\nend\r", "tab\\x09line\\x0aend\\x0d"},
      {"del\x7F", "del\\x7f"},
      // C1 controls: U+009B is a CSI to some terminals.
      {"\xC2\x9B"
       "2J \xC2\x85",
       "\\x9b2J \\x85"},
      // Invalid sequences show their bytes; a real U+FFFD stays.
      {"\xFF\xC3 \xEF\xBF\xBD", "\\xff\\xc3 \xEF\xBF\xBD"},
      {"\xE3\x81", "\\xe3\\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(escape_control_characters(c.input), c.expected);
  }
  EXPECT_EQ(escape_control_characters("one\n\x1b[2Jtwo\r\n", true), "one\n\\x1b[2Jtwo\\x0d\n");
}

TEST(ValidUtf8, SameAsDecodingThroughCodePoints) {
  const std::string inputs[] = {
      "",
      "plain ASCII\r\n",
      "照明 \xF0\x9F\x92\xA1",
      "\xFF telnet \xFB\x01",
      "cut \xE3\x81",
      "\xED\xA0\x80 surrogate",
      "\xC0\xAF overlong \xF4\x90\x80\x80 past the end",
      "\xEF\xBF\xBD kept",
      std::string("nul \0 inside", 12),
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(valid_utf8(input), to_utf8(to_u32(input)));
  }
}

}  // namespace
