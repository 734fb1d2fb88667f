/*
 * Checks that strip_terminal_sequences takes escape sequences out of a text and leaves the other
 * bytes as they were, including line ends, other control characters and invalid UTF-8. One table
 * of input and expected output drives a single parameterized test, with complete sequences first
 * and then broken or cut ones among them.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace {

using plexaro::text::strip_terminal_sequences;

struct StripCase {
  const char* name;
  std::string input;
  std::string expected;
};

class StripTerminalSequencesTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTerminalSequencesTest, Strips) {
  const StripCase& c = GetParam();
  EXPECT_EQ(strip_terminal_sequences(c.input), c.expected);
}

// A broken sequence loses the bytes read so far, and the byte that breaks it stays: in "a ESC [12
// CR LF b" the ESC, the bracket and 12 go, and CR LF remains, so lines are not joined. An ESC that
// follows another ESC starts a sequence of its own. Literals are split where the next character is
// a hex digit, as in ESC 7, which would otherwise extend the escape.
const StripCase strip_cases[] = {
    {"plain_text_unchanged", "Group  1 1    ALL\r\n", "Group  1 1    ALL\r\n"},
    {"empty", "", ""},
    {"erase_line_after_greeting", "Welcome\x1B[K\r\n", "Welcome\r\n"},
    {"colour_at_line_start", "\x1B[32mFixtureType 1 1\x1B[0m", "FixtureType 1 1"},
    {"colour_inside_line", "No.  Long\x1B[1;33mName\x1B[m  Dim", "No.  LongName  Dim"},
    {"private_parameters", "\x1B[?25lA\x1B[?25h", "A"},
    {"intermediate_byte", "a\x1B[1 qb", "ab"},
    {"two_byte_sequences",
     "\x1B"
     "7a\x1B"
     "8b\x1B"
     "Mc\x1B=d",
     "abcd"},
    {"charset_designation", "\x1B(Bx\x1B)0y", "xy"},
    {"osc_ended_by_bel", "\x1B]0;title\x07line", "line"},
    {"osc_ended_by_st", "\x1B]2;title\x1B\\line", "line"},
    {"osc_left_open_keeps_line_end", "\x1B]0;title\r\nnext", "\r\nnext"},
    {"dcs_string", "\x1BPq#0\x1B\\ok", "ok"},
    {"csi_broken_by_line_end", "a\x1B[12\r\nb", "a\r\nb"},
    {"csi_broken_by_non_ascii", "\x1B[1\xE3\x82\xB9", "\xE3\x82\xB9"},
    {"lone_esc_at_end", "abc\x1B", "abc"},
    {"csi_cut_at_end", "abc\x1B[3", "abc"},
    {"esc_before_control_keeps_control", "a\x1B\tb", "a\tb"},
    {"double_esc", "\x1B\x1B[Kx", "x"},
    {"other_controls_kept",
     std::string("a\x07\x00\x7F"
                 "b",
                 5),
     std::string("a\x07\x00\x7F"
                 "b",
                 5)},
    {"invalid_utf8_kept", "\xFF\x1B[0m\xC3", "\xFF\xC3"},
    {"japanese_kept", "\x1B[31m\xE5\x85\xA8\x1B[0m", "\xE5\x85\xA8"},
};

INSTANTIATE_TEST_SUITE_P(Table, StripTerminalSequencesTest, ::testing::ValuesIn(strip_cases),
                         [](const ::testing::TestParamInfo<StripCase>& info) {
                           // The test framework accepts letters, digits and underscores here and
                           // needs unique names.
                           return info.param.name;
                         });

}  // namespace
