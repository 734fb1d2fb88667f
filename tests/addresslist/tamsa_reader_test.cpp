#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addresslist/address_list.h"
#include "support/workbooks.h"

namespace plexaro::addresslist {
namespace {

using test_support::TempDir;
using test_support::Value;
using test_support::WorkbookBuilder;

// Writes cells at sheet rows and columns counted from 1, as the layout names them.
class TamsaSheet {
 public:
  explicit TamsaSheet(const std::string& path) : book_(path), ws_(book_.sheet(kTamsaSheetName)) {}
  void put(int row, int col, const Value& v) { book_.put(ws_, row - 1, col - 1, v); }
  // The ID and address cells of one row of the block at column col.
  void pair(int row, const Value& id, const Value& addr, int col = 1) {
    put(row, col, id);
    put(row, col + 1, addr);
  }
  // A block at column col: header, universe and its marker, and optionally a position label.
  void block(int col, const Value& universe, const Value& label = {}) {
    put(7, col, label);
    put(8, col, "ID");
    put(8, col + 1, "Addr");
    put(9, col, universe);
    put(9, col + 1, "univ:");
  }
  void merge_labels(int first_col, int last_col, const std::string& label) {
    book_.merge(ws_, 6, first_col - 1, 6, last_col - 1, label);
  }
  const std::string& save() { return book_.save(); }

 private:
  WorkbookBuilder book_;
  lxw_worksheet* ws_;
};

AddressRecord rec(const std::string& type, std::int64_t ch, std::int64_t id, std::int64_t universe,
                  std::int64_t address, const std::string& position) {
  return {type + " " + std::to_string(id), type, ch, id, universe, address, position};
}

TEST(TamsaBlocks, FindsBlocksByHeaderUniverseAndMarker) {
  TempDir dir;
  TamsaSheet s(dir.file("blocks.xlsx"));
  s.block(1, 2, "  Stage L ");  // number 2
  s.block(3, 2.9, 0);           // number 2.9; label number 0 reads empty
  s.block(5, " 3 ", 7);         // text with blanks; a number label in decimal
  s.put(8, 5, " ");             // a header cell of blanks only still starts a block
  s.block(7, "U3");             // no block
  s.block(9, 4);
  s.put(9, 10, "Univ:");  // capital U: no block
  s.block(11, 5);
  s.put(8, 11, Value::blank());  // formatted but without a value: no block
  s.block(13, 6);
  s.block(15, 7);  // directly beside the previous block, no gap column
  s.merge_labels(13, 16, "Truss");
  s.block(17, 8, false);
  s.put(9, 18, "1 univ: x");  // "univ:" anywhere in the text
  const std::string path = s.save();

  const std::vector<UniverseBlock> expected = {
      {1, 2, 2, "Stage L"}, {3, 4, 2, ""},   {5, 6, 3, "7"},
      {13, 14, 6, "Truss"}, {15, 16, 7, ""}, {17, 18, 8, ""},
  };
  const auto sheet = xlsx::Workbook::open(path).sheet(kTamsaSheetName);
  EXPECT_EQ(find_tamsa_blocks(sheet), expected);
  const TamsaResult result = read_address_list_tamsa(path);
  EXPECT_EQ(result.blocks, expected);
  EXPECT_TRUE(result.records.empty());
}

TEST(TamsaWalk, FollowsTheRowRulesDownOneBlock) {
  TempDir dir;
  TamsaSheet s(dir.file("walk.xlsx"));
  s.block(1, 1, "FOH");
  int r = 10;
  s.pair(r++, 1, 1);  // data above the first header: ignored
  s.pair(r++, "Spot", "16ch");
  s.pair(r++, 101, 1);
  ++r;  // one empty row is skipped
  s.pair(r++, 102, 17);
  s.put(r++, 1, 103);  // one empty cell of two: ignored
  s.pair(r++, 104, 33);
  s.pair(r++, " ", " ");  // blank texts: not an empty row
  s.pair(r++, 105, 49);
  s.pair(r++, 106, "16ch");  // number beside 16ch: neither kind
  s.pair(r++, 107, 65);
  s.pair(r++, "12", " 16 ch ");  // text 12: a header named 12
  s.pair(r++, 1, 1);
  s.pair(r++, "   ", "8ch");  // header without a name
  s.pair(r++, 2, 2);          // ... so its data is ignored
  s.pair(r++, "Wash", "\uff11\uff12ch");
  s.pair(r++, " 3 ", "5");  // whole-number texts
  s.pair(r++, "12a", 3);
  s.pair(r++, 1.5, true);       // 1.5 -> 1, true -> 1
  s.pair(r++, "Beam", "16CH");  // no header: Wash goes on
  s.pair(r++, 4, 7);
  r += 2;  // two empty rows end the block
  s.pair(r++, 5, 9);
  const TamsaResult result = read_address_list_tamsa(s.save());

  const std::vector<AddressRecord> expected = {
      rec("Spot", 16, 101, 1, 1, "FOH"),  rec("Spot", 16, 102, 1, 17, "FOH"),
      rec("Spot", 16, 104, 1, 33, "FOH"), rec("Spot", 16, 105, 1, 49, "FOH"),
      rec("Spot", 16, 107, 1, 65, "FOH"), rec("12", 16, 1, 1, 1, "FOH"),
      rec("Wash", 12, 3, 1, 5, "FOH"),    rec("Wash", 12, 1, 1, 1, "FOH"),
      rec("Wash", 12, 4, 1, 7, "FOH"),
  };
  EXPECT_EQ(result.records, expected);
}

TEST(TamsaWalk, WalksBlocksInOrderEachWithItsOwnTypeUniverseAndPosition) {
  TempDir dir;
  TamsaSheet s(dir.file("two.xlsx"));
  s.block(1, 1, "L");
  s.block(3, 2, "R");
  s.pair(10, "Spot", "16ch");
  s.pair(11, 1, 1);
  s.pair(12, 2, 17);
  s.pair(10, 9, 9, 3);  // the type does not carry over from the block before
  s.pair(11, "Spot", "20ch", 3);
  for (int row = 12; row <= 14; ++row) s.pair(row, row, row * 20, 3);
  const TamsaResult result = read_address_list_tamsa(s.save());  // row 14 is the last row

  const std::vector<AddressRecord> expected = {
      rec("Spot", 16, 1, 1, 1, "L"),    rec("Spot", 16, 2, 1, 17, "L"),
      rec("Spot", 20, 12, 2, 240, "R"), rec("Spot", 20, 13, 2, 260, "R"),
      rec("Spot", 20, 14, 2, 280, "R"),
  };
  EXPECT_EQ(result.records, expected);
}

struct HeaderCase {
  const char* id;
  const char* addr;
  bool addr_is_number;
  std::optional<std::pair<std::string, std::int64_t>> expected;
};

TEST(TamsaRows, ChannelHeaderNeedsTwoTextsAndDigitsBeforeLowercaseCh) {
  const HeaderCase cases[] = {
      {"Spot", "16ch", false, std::pair<std::string, std::int64_t>{"Spot", 16}},
      {" Spot ", " 16 ch ", false, std::pair<std::string, std::int64_t>{"Spot", 16}},
      {"Spot", "16\u3000ch", false, std::pair<std::string, std::int64_t>{"Spot", 16}},
      {"", "0ch", false, std::pair<std::string, std::int64_t>{"", 0}},
      {"Spot", "16CH", false, std::nullopt},
      {"Spot", "16chs", false, std::nullopt},
      {"Spot", "1.5ch", false, std::nullopt},
      {"Spot", "ch", false, std::nullopt},
      {"Spot", "ch16", false, std::nullopt},
      {"Spot", "16", true, std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " | " + c.addr);
    xlsx::Cell id;
    id.kind = xlsx::CellKind::Text;
    id.text = c.id;
    xlsx::Cell addr;
    addr.kind = c.addr_is_number ? xlsx::CellKind::Number : xlsx::CellKind::Text;
    addr.text = c.addr_is_number ? "" : c.addr;
    addr.number = 16;
    EXPECT_EQ(parse_tamsa_channel_header(id, addr), c.expected);
  }
  xlsx::Cell number_id;
  number_id.kind = xlsx::CellKind::Number;
  number_id.number = 12;
  xlsx::Cell ch;
  ch.kind = xlsx::CellKind::Text;
  ch.text = "16ch";
  EXPECT_EQ(parse_tamsa_channel_header(number_id, ch), std::nullopt);
  EXPECT_EQ(parse_tamsa_data_row(number_id, ch), std::nullopt);
  EXPECT_EQ(parse_tamsa_data_row(number_id, number_id),
            (std::pair<std::int64_t, std::int64_t>{12, 12}));
  EXPECT_EQ(parse_tamsa_data_row(number_id, xlsx::Cell{}), std::nullopt);
}

TEST(TamsaErrors, MissingFileAndMissingSheetFailWithAWorkbookError) {
  TempDir dir;
  WorkbookBuilder book(dir.file("other.xlsx"));
  book.put(book.sheet("Sheet1"), 0, 0, 1);
  const std::string path = book.save();
  try {
    read_address_list_tamsa(path);
    FAIL() << "no error for a missing sheet";
  } catch (const WorkbookError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(kTamsaSheetName));
  }
  EXPECT_THROW(read_address_list_tamsa(dir.file("missing.xlsx")), WorkbookError);
}

}  // namespace
}  // namespace plexaro::addresslist
