// The result-table texts and the port rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runs/runs.h"

namespace plexaro::runs::testing {
namespace {

using addresslist::AddressRecord;

// Universe, address and position are fixed, as the rows checked here depend only on type, channel
// count and the number of records.
AddressRecord rec(std::string type, std::optional<std::int64_t> ch, std::int64_t id) {
  return AddressRecord{type + " " + std::to_string(id), type, ch, id, 1, 1, ""};
}

TEST(TreeRows, OneRowPerTypeInFirstAppearanceOrderWithFirstRecordsChannelCount) {
  const std::vector<AddressRecord> records = {rec("Wash", std::nullopt, 1), rec("Spot", 16, 2),
                                              rec("Wash", 8, 3), rec("Spot", 24, 4),
                                              rec("Spot", 16, 5)};
  const addresslist::IdWarnings warnings = {{"Spot", "ID重複あり: [2] (それぞれ2回以上登場)"}};
  // Wash shows "-" because its first record has no count, even though a later one has 8. Spot
  // shows 16 from its first record and ignores the 24. The fourth column counts records: 2 and 3.
  const auto rows = tree_rows(records, warnings);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (TreeRow{"Wash", "Wash", "-", "2", "未確認", false}));
  EXPECT_EQ(rows[1], (TreeRow{"Spot", "⚠ Spot", "16", "3", "未確認", true}));
  // A warning alone makes no row; its type must have a record.
  EXPECT_TRUE(tree_rows({}, warnings).empty());
}

TEST(MatchTexts, OkSkipAndWarningSuffix) {
  const console::TypeMatches matches = {
      {"Spot", console::FixtureTypeEntry{3, "Zeta Spot", "ZS", "Acme", "16", "Standard"}}};
  EXPECT_EQ(match_text(matches, "Spot"), "OK: No.3 Zeta Spot / Acme / Standard / 16ch");
  EXPECT_EQ(match_text(matches, "Wash"), "スキップ(未対応)");
  const addresslist::IdWarnings warnings = {{"Wash", "ID重複あり: [5] (それぞれ2回以上登場)"}};
  EXPECT_EQ(match_text_with_warning("スキップ(未対応)", "Wash", warnings),
            "スキップ(未対応)  ⚠ ID重複あり: [5] (それぞれ2回以上登場)");
  // The warning belongs to Wash, so the text for Spot comes back unchanged.
  EXPECT_EQ(match_text_with_warning("OK: x", "Spot", warnings), "OK: x");
}

TEST(ReadPort, WholeNumberTextsOnly) {
  EXPECT_EQ(read_port(" 30000 "), 30000);
  // Full-width digits, as a Japanese input method types them, are read like ASCII ones.
  EXPECT_EQ(read_port("３００００"), 30000);
  for (const char* bad : {"", "30000.0", "port", "1 2"}) {
    SCOPED_TRACE(bad);
    try {
      read_port(bad);
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      // The message quotes the text as it was entered, also when it is empty.
      EXPECT_EQ(e.what(), "ポート番号が整数ではありません: '" + std::string(bad) + "'");
    }
  }
}

}  // namespace
}  // namespace plexaro::runs::testing
