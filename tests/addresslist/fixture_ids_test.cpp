/*
 * Checks how address records are grouped by type and how resolve_fixture_ids treats repeated
 * fixture IDs. Small builders turn pairs of type name and ID into records, and the tests compare
 * the resulting IDs, warnings and log lines with exact expectations. Two outcomes are covered: an
 * ID shared between types renumbers every record, while repeats inside a type leave the IDs alone
 * and produce warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "addresslist/address_list.h"

namespace plexaro::addresslist {
namespace {

// Expected once, ahead of the line for each type. Log lines are compared whole, so the leading
// line feed and the blanks count.
const std::string kCrossing =
    "\n⚠ 機材種類をまたいでFixture IDが重複しています(各機材が同じ番号から始まっている可能性)。"
    "機材種類ごとにIDを自動的に再割当てします。";
// Expected after the warning of each repeating type, not once at the end.
const std::string kImportGoesOn =
    "   Import自体は続行しますが、MA2側で重複分がFixID空欄のままパッチされることがあります。"
    "必要であればExcel側を確認してください。";

std::vector<AddressRecord> records_of(const std::vector<std::pair<std::string, int>>& rows) {
  std::vector<AddressRecord> records;
  for (const auto& [type, id] : rows) {
    // The name is built from the type and the original ID, which lets a test see later that
    // renumbering left it alone. The remaining fields are the same for every row.
    records.push_back({type + " " + std::to_string(id), type, std::nullopt, id, 1, 1, ""});
  }
  return records;
}

// `count` records of one type with IDs from first upward.
std::vector<std::pair<std::string, int>> run(const std::string& type, int first, int count) {
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < count; ++i) rows.emplace_back(type, first + i);
  return rows;
}

// Rows of b follow those of a, and that order matters: the type that appears first gets the first
// block of IDs.
std::vector<std::pair<std::string, int>> join(std::vector<std::pair<std::string, int>> a,
                                              const std::vector<std::pair<std::string, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The counterpart of run for expected results, in 64 bits so that the vector compares directly
// with the collected fixture IDs.
std::vector<std::int64_t> ids_from(std::int64_t first, std::int64_t count) {
  std::vector<std::int64_t> ids;
  for (std::int64_t i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

struct ResolveCase {
  const char* what;
  std::vector<std::pair<std::string, int>> rows;
  // One ID per row in row order, not grouped by type: in the worked example the last Spot gets 4
  // after the two Wash rows got 101 and 102.
  std::vector<std::int64_t> ids_after;
  IdWarnings warnings;
  std::vector<std::string> log;
};

// The types in the order of their first appearance, whatever lies between their records; a
// name differing only in case or a blank is another type.
TEST(GroupByType, TypesInTheOrderOfFirstAppearanceWithTheirRecords) {
  const auto records =
      records_of({{"Spot", 1}, {"Wash", 2}, {"Spot", 3}, {"spot", 4}, {"Wash ", 5}, {"Wash", 6}});
  const std::vector<TypeGroup> groups = group_by_type(records);
  // Must be an ASSERT: the loop below indexes expected by the size of groups, so a surplus group
  // would read past its end.
  ASSERT_EQ(groups.size(), 4u);
  // The numbers are row indexes, not fixture IDs: "Wash" stands in rows 1 and 5, while "Wash "
  // with its blank is a group of its own.
  const std::vector<std::pair<std::string, std::vector<std::size_t>>> expected = {
      {"Spot", {0, 2}}, {"Wash", {1, 5}}, {"spot", {3}}, {"Wash ", {4}}};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].type_name, expected[i].first) << i;
    EXPECT_EQ(groups[i].members, expected[i].second) << i;
  }
  EXPECT_TRUE(group_by_type({}).empty());
}

// The expected numbers follow one pattern: the first type starts at 1, and each later one at the
// next multiple of 100 above the previous type's last ID, plus 1. A last ID of 4 or 99 leads to
// 101, but 100 leads to 201 and 200 to 301, so a type ending exactly on a hundred skips a whole
// block.
TEST(ResolveFixtureIds, RenumbersAcrossTypesOrWarnsWithinAType) {
  const std::vector<ResolveCase> cases = {
      {"worked example",
       {{"Spot", 1}, {"Spot", 2}, {"Spot", 3}, {"Wash", 1}, {"Wash", 2}, {"Spot", 4}},
       {1, 2, 3, 101, 102, 4},
       {},
       {kCrossing, "  Spot: 1-4 -> 1-4", "  Wash: 1-2 -> 101-102"}},
      {"no repeat at all", {{"Spot", 5}, {"Wash", 7}, {"Spot", 6}}, {5, 7, 6}, {}, {}},
      {"empty list", {}, {}, {}, {}},
      {"a crossing ID wins over a repeat within a type",
       {{"Spot", 3}, {"Spot", 3}, {"Wash", 8}, {"Beam", 8}},
       {1, 2, 101, 201},
       {},
       {kCrossing, "  Spot: 3-3 -> 1-2", "  Wash: 8-8 -> 101-101", "  Beam: 8-8 -> 201-201"}},
      {"types that share no ID are renumbered too",
       join(run("Dim", 301, 5), {{"Wash", 9}, {"Spot", 301}}),
       {1, 2, 3, 4, 5, 101, 201},
       {},
       {kCrossing, "  Dim: 301-305 -> 1-5", "  Wash: 9-9 -> 101-101",
        "  Spot: 301-301 -> 201-201"}},
      {"types ending at 99 and at 200",
       join(join(run("A", 1, 99), run("B", 1, 100)), {{"C", 1}}),
       [] {
         auto ids = ids_from(1, 99);
         // B has 100 records and so ends at 200, which moves C to 301 rather than 201.
         for (auto id : ids_from(101, 100)) ids.push_back(id);
         ids.push_back(301);
         return ids;
       }(),
       {},
       {kCrossing, "  A: 1-99 -> 1-99", "  B: 1-100 -> 101-200", "  C: 1-1 -> 301-301"}},
      {"a first type of exactly 100",
       join(run("A", 1, 100), {{"B", 100}}),
       [] {
         auto ids = ids_from(1, 100);
         ids.push_back(201);
         return ids;
       }(),
       {},
       {kCrossing, "  A: 1-100 -> 1-100", "  B: 100-100 -> 201-201"}},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    // The callback appends to a log created afresh for each case, so lines cannot carry over from
    // one case to the next.
    const auto [records, warnings] =
        resolve_fixture_ids(records_of(c.rows), [&](const std::string& m) { log.push_back(m); });
    std::vector<std::int64_t> ids;
    for (const AddressRecord& r : records) ids.push_back(r.fixture_id);
    EXPECT_EQ(ids, c.ids_after);
    // The name keeps the ID as read.
    for (std::size_t i = 0; i < records.size(); ++i) {
      // A Wash record renumbered from 1 to 101 is still named "Wash 1".
      EXPECT_EQ(records[i].fixture_name_raw,
                c.rows[i].first + " " + std::to_string(c.rows[i].second));
    }
    // Empty in every case here, even where Spot repeats 3: once IDs cross types, the renumbering
    // removes that repeat too and no warning is left.
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(log, c.log);
  }
}

// The repeats are out of order on purpose. Sorted as numbers they read 9, 10, 100, whereas sorting
// as text would put 9 last. Dim holds a single ID and must get no warning.
TEST(ResolveFixtureIds, WarnsPerTypeWithTheRepeatedIdsSorted) {
  // No ID crosses types, so the IDs stay and each repeating type gets its warning.
  const auto rows = std::vector<std::pair<std::string, int>>{
      {"Wash", 10},  {"Wash", 9}, {"Wash", 10}, {"Spot", 20}, {"Wash", 100},
      {"Wash", 100}, {"Wash", 9}, {"Spot", 21}, {"Spot", 20}, {"Dim", 1}};
  std::vector<std::string> log;
  const auto [records, warnings] =
      resolve_fixture_ids(records_of(rows), [&](const std::string& m) { log.push_back(m); });
  // Comparing with freshly built records covers all the compared fields and the row order, not
  // just the IDs.
  EXPECT_EQ(records, records_of(rows));
  const IdWarnings expected_warnings = {
      {"Wash", "ID重複あり: [9, 10, 100] (それぞれ2回以上登場)"},
      {"Spot", "ID重複あり: [20] (それぞれ2回以上登場)"},
  };
  EXPECT_EQ(warnings, expected_warnings);
  // Wash comes before Spot because it appears first in the rows; alphabetical order would swap
  // them.
  const std::vector<std::string> expected_log = {
      "\n⚠ 'Wash' 内でFixture IDが重複しています: [9, 10, 100]", kImportGoesOn,
      "\n⚠ 'Spot' 内でFixture IDが重複しています: [20]", kImportGoesOn};
  EXPECT_EQ(log, expected_log);
}

}  // namespace
}  // namespace plexaro::addresslist
