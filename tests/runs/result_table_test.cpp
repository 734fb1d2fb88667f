// The match texts the runs make and the port rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runs/runs.h"

namespace plexaro::runs::testing {
namespace {

// Checks the table text for a matched and an unmatched type, and how the port field's text becomes
// a number or an error.
TEST(MatchTexts, OkAndSkip) {
  const console::TypeMatches matches = {
      {"Spot", console::FixtureTypeEntry{3, "Zeta Spot", "ZS", "Acme", "16", "Standard"}}};
  EXPECT_EQ(match_text(matches, "Spot"), "OK: No.3 Zeta Spot / Acme / Standard / 16ch");
  EXPECT_EQ(match_text(matches, "Wash"), "スキップ(未対応)");
}

TEST(ReadPort, WholeNumberTextsOnly) {
  EXPECT_EQ(read_port(port_field(" 30000 ")), 30000);
  // Full-width digits count as digits, as a Japanese keyboard may enter them.
  EXPECT_EQ(read_port(port_field("３００００")), 30000);
  for (const char* bad : {"", "30000.0", "port", "1 2"}) {
    SCOPED_TRACE(bad);
    try {
      read_port(port_field(bad));
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      // The message quotes the rejected text unchanged, so "1 2" appears with its space.
      EXPECT_EQ(e.what(), "ポート番号が整数ではありません: '" + std::string(bad) + "'");
    }
  }
}

}  // namespace
}  // namespace plexaro::runs::testing
