// The result table's rows and the ID warning appended to a match text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/result_table.h"

namespace plexaro::app {
namespace {

using addresslist::AddressRecord;

// Builds a record in which only type, channel count and ID vary. The name is the type plus the ID,
// as in "Wash 1", and the other fields are the same for each record.
AddressRecord rec(std::string type, std::optional<std::int64_t> ch, std::int64_t id) {
  return AddressRecord{type + " " + std::to_string(id), type, ch, id, 1, 1, ""};
}

TEST(TreeRows, OneRowPerTypeInFirstAppearanceOrderWithFirstRecordsChannelCount) {
  const std::vector<AddressRecord> records = {rec("Wash", std::nullopt, 1), rec("Spot", 16, 2),
                                              rec("Wash", 8, 3), rec("Spot", 24, 4),
                                              rec("Spot", 16, 5)};
  const addresslist::IdWarnings warnings = {{"Spot", "ID重複あり: [2] (それぞれ2回以上登場)"}};
  const auto rows = tree_rows(records, warnings);
  ASSERT_EQ(rows.size(), 2u);
  // Wash shows "-" because its first record has no count; the 8 of record 3 is not used instead.
  EXPECT_EQ(rows[0], (TreeRow{"Wash", "Wash", "-", "2", "未確認", false}));
  // Spot takes 16 from record 2, not 24 from record 4, and the warning keyed "Spot" adds the sign.
  EXPECT_EQ(rows[1], (TreeRow{"Spot", "⚠ Spot", "16", "3", "未確認", true}));
  // A warning alone makes no row.
  EXPECT_TRUE(tree_rows({}, warnings).empty());
}

TEST(MatchTexts, WarningSuffix) {
  const addresslist::IdWarnings warnings = {{"Wash", "ID重複あり: [5] (それぞれ2回以上登場)"}};
  EXPECT_EQ(match_text_with_warning("スキップ(未対応)", "Wash", warnings),
            "スキップ(未対応)  ⚠ ID重複あり: [5] (それぞれ2回以上登場)");
  EXPECT_EQ(match_text_with_warning("OK: x", "Spot", warnings), "OK: x");
}

}  // namespace
}  // namespace plexaro::app
