// Shortened texts for the window: names elided for display, log messages cut past 64 KiB.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/display_text.h"
#include "app/log_sink.h"

namespace plexaro::app::testing {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ElideForDisplay, LongLinesKeepTheirStartAndEndShortOnesStayWhole) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t max_chars;
    std::string shown;
  };
  const Case cases[] = {
      {"short", "Zeta Spot", 200, "Zeta Spot"},
      {"exactly the length, in Japanese", repeat("照", 9), 9, repeat("照", 9)},
      {"one over", "abcdefghij", 9, "abcdef…ij"},
      // Characters, not bytes: each line on its own, line breaks kept.
      {"lines", "Excelの「" + repeat("灯", 20) + "」\nok", 9, "Excelの…灯」\nok"},
      {"four-byte characters are not split", repeat("\xF0\x9F\x92\xA1", 12), 5,
       repeat("\xF0\x9F\x92\xA1", 3) + "…" + "\xF0\x9F\x92\xA1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elide_for_display(c.text, c.max_chars), c.shown) << c.what;
  }
}

TEST(ElideForDisplay, TenMegabyteNameShowsTheDisplayLength) {
  const std::string name =
      "Excelの「" + std::string(10'000'000, 'W') + "」(16ch) は、MAのどのFixture Typeですか?";
  const std::string shown = elide_for_display(name);
  EXPECT_EQ(shown.rfind("Excelの「WWW", 0), 0u);
  EXPECT_TRUE(shown.ends_with("」(16ch) は、MAのどのFixture Typeですか?")) << shown;
  std::size_t chars = 0;
  for (unsigned char c : shown) chars += (c & 0xC0) != 0x80;
  EXPECT_EQ(chars, kDisplayChars);
}

TEST(CutLogMessage, AMessageOverSixtyFourKibibytesShowsHowManyCharactersAreLeftOut) {
  const std::string exact(kLogMessageBytes, 'a');
  EXPECT_EQ(cut_log_message(exact), exact);
  EXPECT_EQ(cut_log_message(exact + "bc"), exact + "…(2 文字省略)");
  // A three-byte character across the limit is left out whole and counted once.
  const std::string across = std::string(kLogMessageBytes - 1, 'a') + "応答" + "x";
  EXPECT_EQ(cut_log_message(across), std::string(kLogMessageBytes - 1, 'a') + "…(3 文字省略)");

  auto queue = std::make_shared<LogQueue>();
  TextRedirector sink(queue);
  sink.write(std::string(60'000'000, 'r'));
  const auto queued = queue->take_all();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], std::string(kLogMessageBytes, 'r') + "…(" +
                           std::to_string(60'000'000 - kLogMessageBytes) + " 文字省略)");
}

TEST(LogSink, TerminalSequencesAreTakenOutOfWhatTheLogShows) {
  auto queue = std::make_shared<LogQueue>();
  TextRedirector sink(queue);
  sink.write("\x1b[1;36m[Edit Setup]>\x1b[K\x1b[0m List FixtureType\r\nNo. 3");
  sink.write("\x1b[K\x1b[0m");  // nothing a terminal would show
  sink.write("\x1b]0;title\x07" + std::string(kLogMessageBytes, 'x') + "yz");
  const auto queued = queue->take_all();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], "[Edit Setup]> List FixtureType\r\nNo. 3");
  // Taken out before the cut: the count is of characters the view would have shown.
  EXPECT_EQ(queued[1], std::string(kLogMessageBytes, 'x') + "…(2 文字省略)");
}

}  // namespace
}  // namespace plexaro::app::testing
