// The column-mapped reader on lists long enough to be read in several stretches of rows at once:
// the records and the errors must be those of reading the rows one by one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addresslist/address_list.h"
#include "support/workbooks.h"

namespace plexaro::addresslist {
namespace {

using test_support::TempDir;
using test_support::Value;
using test_support::WorkbookBuilder;

constexpr int kRows = 70000;

class SimpleReaderLarge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    WorkbookBuilder book(dir_->file("large.xlsx"));
    lxw_worksheet* big = book.sheet("Big");
    lxw_worksheet* late = book.sheet("Late");
    book.row(big, 0, {"Name", "ID", "Univ", "Addr"});
    book.row(late, 0, {"Name", "ID", "Univ", "Addr"});
    const Value none;
    for (int k = 1; k <= kRows; ++k) {
      const std::string name = "Spot (16ch) " + std::to_string(k);
      // Every seventh row has no ID and every eleventh no number for its address: both dropped.
      book.row(big, k,
               {name, k % 7 == 0 ? none : Value(k), 1 + k / 512,
                k % 11 == 0 ? Value("x") : Value(1 + k % 512)});
      // One row only, far down, holds a fixture.
      book.row(late, k, {name, k == 60000 ? Value(k) : none, 1, 1});
    }
    path_ = book.save();
  }
  static void TearDownTestSuite() { dir_.reset(); }
  // Made once for the suite: writing 140,000 rows is the slow part.
  static std::unique_ptr<TempDir> dir_;
  static std::string path_;
};

std::unique_ptr<TempDir> SimpleReaderLarge::dir_;
std::string SimpleReaderLarge::path_;

TEST_F(SimpleReaderLarge, KeepsEveryPassingRowInRowOrder) {
  std::vector<AddressRecord> expected;
  for (int k = 1; k <= kRows; ++k) {
    if (k % 7 == 0 || k % 11 == 0) continue;
    expected.push_back(
        {"Spot (16ch) " + std::to_string(k), "Spot", 16, k, 1 + k / 512, 1 + k % 512, ""});
  }
  EXPECT_EQ(read_address_list_simple(path_, "Big", 0, {"Name", "ID", "Univ", "Addr", {}}),
            expected);
}

TEST_F(SimpleReaderLarge, AMappingFaultCountsOnlyWhereARowReachesIt) {
  const std::vector<AddressRecord> one = {{"Spot (16ch) 60000", "Spot", 16, 60000, 1, 1, ""}};
  EXPECT_EQ(read_address_list_simple(path_, "Late", 0, {"Name", "ID", "Univ", "Addr", {}}), one);
  // Only row 60000 gets as far as the universe, the address, the name and the position.
  const struct {
    ColumnMapping mapping;
    const char* message;
  } faults[] = {
      {{"Name", "ID", {}, "Addr", {}}, "「Universe」の列が指定されていません。"},
      {{"Name", "ID", "Univ", "Nope", {}},
       "「Address」の列「Nope」がシート 'Late' の見出しにありません。"},
      {{{}, "ID", "Univ", "Addr", {}}, "「Fixture名」の列が指定されていません。"},
      {{"Name", "ID", "Univ", "Addr", "Pos"},
       "「設置場所」の列「Pos」がシート 'Late' の見出しにありません。"},
  };
  for (const auto& f : faults) {
    try {
      read_address_list_simple(path_, "Late", 0, f.mapping);
      ADD_FAILURE() << "no error for " << f.message;
    } catch (const WorkbookError& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
  // No row of "Late" but the one has an ID: with the ID column pointing at the names, no row
  // passes and no fault is reached.
  EXPECT_TRUE(read_address_list_simple(path_, "Late", 0, {{}, "Name", {}, {}, {}}).empty());
}

}  // namespace
}  // namespace plexaro::addresslist
