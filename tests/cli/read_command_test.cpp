// The read subcommand of plexaro-tool, run through its registered entry point.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "addresslist/address_list.h"
#include "cli/command_registry.h"
#include "support/workbooks.h"

namespace plexaro::cli {

namespace {

using test_support::TempDir;
using test_support::Value;
using test_support::WorkbookBuilder;

// What one in-process call gives back: the exit status and the text of both streams, kept apart so
// a test can tell results from diagnostics.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Looks the command up in the registry and runs it on string streams, with empty standard input.
// Nothing is caught here, so an exception that leaves the command fails the test; an expected
// status 1 therefore also shows that the command turned the error into text itself.
Outcome run(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const int status = commands().at("read").run(args, in, out, err);
  return {status, out.str(), err.str()};
}

// SetUp runs before each test, so each one gets a freshly written workbook holding the same
// fixtures in two layouts.
class ReadCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkbookBuilder book(dir_.file("list.xlsx"));
    lxw_worksheet* ws = book.sheet("First");
    // Leaves the header cell of column 4 blank. The simple-layout test addresses that column as
    // "Unnamed: 4", counted from zero.
    const Value none;
    book.row(ws, 0, {"Name", "ID", "U", "A", none});
    book.row(ws, 1, {"Spot (16ch) 1", 1, 1, 1, "FOH"});
    // This row has no channel count in its name and no fifth cell, which must come out as a null
    // channel_count and an empty position.
    book.row(ws, 2, {"Wash", 1, 1, 17});
    book.row(ws, 3, {"Spot (16ch) 2", 2, 1, 33, "FOH"});
    // Here the values are spread over rows: the position in row 6, universe 3 in row 8, then a
    // type heading followed by its ID and address pairs. Rows 10 and 11 belong to Spot with 16
    // channels until the heading in row 12 switches to Wash with 8.
    lxw_worksheet* tamsa = book.sheet(addresslist::kTamsaSheetName);
    book.row(tamsa, 6, {"舞台"});
    book.row(tamsa, 7, {"ID"});
    book.row(tamsa, 8, {3, "univ:"});
    book.row(tamsa, 9, {"Spot", "16ch"});
    book.row(tamsa, 10, {7, 1});
    book.row(tamsa, 11, {8, 17});
    book.row(tamsa, 12, {"Wash", "8ch"});
    book.row(tamsa, 13, {9, 33});
    path_ = book.save();
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(ReadCommand, PrintsOneJsonObjectPerRecord) {
  const Outcome tamsa = run({"--layout", "tamsa", path_});
  EXPECT_EQ(tamsa.status, 0);
  // This layout holds no fixture names, so each is built from type and ID: heading "Spot" and ID 7
  // give "Spot 7".
  EXPECT_EQ(tamsa.out,
            "{\"fixture_name_raw\":\"Spot 7\",\"type_name\":\"Spot\",\"channel_count\":16,"
            "\"fixture_id\":7,\"universe\":3,\"address\":1,\"position\":\"舞台\"}\n"
            "{\"fixture_name_raw\":\"Spot 8\",\"type_name\":\"Spot\",\"channel_count\":16,"
            "\"fixture_id\":8,\"universe\":3,\"address\":17,\"position\":\"舞台\"}\n"
            "{\"fixture_name_raw\":\"Wash 9\",\"type_name\":\"Wash\",\"channel_count\":8,"
            "\"fixture_id\":9,\"universe\":3,\"address\":33,\"position\":\"舞台\"}\n");
  EXPECT_EQ(tamsa.err, "");

  // No sheet is named, and the records come from "First".
  const Outcome simple =
      run({"--layout", "simple", "--header-row", "0", "--name", "Name", "--id", "ID", "--universe",
           "U", "--address", "A", "--position", "Unnamed: 4", path_});
  EXPECT_EQ(simple.status, 0);
  // "Spot (16ch) 1" splits into type "Spot" and count 16, dropping the trailing number, while
  // fixture_name_raw keeps the whole cell.
  EXPECT_EQ(simple.out,
            "{\"fixture_name_raw\":\"Spot (16ch) 1\",\"type_name\":\"Spot\",\"channel_count\":16,"
            "\"fixture_id\":1,\"universe\":1,\"address\":1,\"position\":\"FOH\"}\n"
            "{\"fixture_name_raw\":\"Wash\",\"type_name\":\"Wash\",\"channel_count\":null,"
            "\"fixture_id\":1,\"universe\":1,\"address\":17,\"position\":\"\"}\n"
            "{\"fixture_name_raw\":\"Spot (16ch) 2\",\"type_name\":\"Spot\",\"channel_count\":16,"
            "\"fixture_id\":2,\"universe\":1,\"address\":33,\"position\":\"FOH\"}\n");
}

TEST_F(ReadCommand, SummaryResolveAndErrors) {
  const std::vector<std::string> simple = {"--layout",   "simple", "--header-row", "0",
                                           "--name",     "Name",   "--id",         "ID",
                                           "--universe", "U",      "--address",    "A"};
  auto args = simple;
  args.insert(args.end(), {"--summary", "--resolve", path_});
  const Outcome summary = run(args);
  EXPECT_EQ(summary.status, 0);
  EXPECT_EQ(
      summary.out,
      "合計 3 件のFixtureを読み取りました。\n==== 機材種類ごとの台数 ====\nSpot: 2台\nWash: 1台\n");
  // The resolve lines go to the error stream, apart from the summary. Spot keeps IDs 1-2; Wash
  // also has ID 1, which Spot already uses, so it moves to 101.
  EXPECT_NE(summary.err.find("\n  Spot: 1-2 -> 1-2\n  Wash: 1-1 -> 101-101\n"), std::string::npos)
      << summary.err;

  // Header row and name are given but no ID column. That counts as a failed read with status 1,
  // not as a usage error with status 2.
  args = {"--layout", "simple", "--header-row", "0", "--name", "Name", path_};
  const Outcome no_id = run(args);
  EXPECT_EQ(no_id.status, 1);
  EXPECT_EQ(no_id.out, "");
  EXPECT_EQ(no_id.err, "「Fixture ID」の列が指定されていません。\n");

  // A column the header lacks fails at the first row that needs it, with no line printed for the
  // rows before it.
  args = simple;
  // Index 11 is the value after --address, so this depends on the order of the list above.
  args[11] = "Nope";
  args.push_back(path_);
  const Outcome no_address = run(args);
  EXPECT_EQ(no_address.status, 1);
  EXPECT_EQ(no_address.out, "");
  EXPECT_EQ(no_address.err, "「Address」の列「Nope」がシート 'First' の見出しにありません。\n");

  const Outcome missing = run({"--layout", "tamsa", dir_.file("missing.xlsx")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_FALSE(missing.err.empty());

  // Status 2 is for a command line that cannot be run: an unknown layout, a simple layout without
  // its column options, or no path.
  EXPECT_EQ(run({"--layout", "nope", path_}).status, 2);
  EXPECT_EQ(run({"--layout", "simple", path_}).status, 2);
  EXPECT_EQ(run({"--layout", "tamsa"}).status, 2);
}

// Type names that would retitle (ESC ] 0;... BEL) or clear (ESC [ 2 J) the terminal reach the
// summary and the resolve lines escaped; the JSON lines stay as the JSON library writes them.
TEST_F(ReadCommand, HumanLinesShowControlCharactersEscaped) {
  WorkbookBuilder book(dir_.file("hostile.xlsx"));
  lxw_worksheet* ws = book.sheet("T");
  book.row(ws, 0, {"Name", "ID", "U", "A"});
  book.row(ws, 1, {"\x1b]0;owned\x07Spot (16ch) 1", 1, 1, 1});
  book.row(ws, 2, {"\x1b[2JWash", 1, 1, 17});
  const std::string path = book.save();
  const std::vector<std::string> simple = {"--layout",   "simple", "--header-row", "0",
                                           "--name",     "Name",   "--id",         "ID",
                                           "--universe", "U",      "--address",    "A"};
  auto args = simple;
  args.insert(args.end(), {"--summary", "--resolve", path});
  const Outcome summary = run(args);
  ASSERT_EQ(summary.status, 0) << summary.err;
  // The doubled backslashes stand for visible text: the ESC byte must appear as the four
  // characters \x1b.
  EXPECT_EQ(summary.out,
            "合計 2 件のFixtureを読み取りました。\n==== 機材種類ごとの台数 ====\n"
            "\\x1b]0;owned\\x07Spot: 1台\n\\x1b[2JWash: 1台\n");
  // The match stops after the arrow because the range given to Wash is not what this test is
  // about.
  EXPECT_NE(summary.err.find("\n  \\x1b]0;owned\\x07Spot: 1-1 -> 1-1\n  \\x1b[2JWash: 1-1 -> "),
            std::string::npos)
      << summary.err;
  EXPECT_EQ(summary.err.find('\x1b'), std::string::npos);

  args = simple;
  args.push_back(path);
  const Outcome json = run(args);
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"type_name\":\"\\u001b[2JWash\""), std::string::npos) << json.out;
}

TEST_F(ReadCommand, WritesEveryTextAsTheJsonLibraryWould) {
  // Texts that need escapes or hold more than ASCII, beside plain ones: each line must be the
  // library's own dump of the record.
  const std::vector<std::string> names = {
      "Spot \"A\" (16ch) 1", "back\\slash", "tab\there", "bell\x07 (4ch) 2", "床 (8ch) 3",
      "\xF0\x9F\x92\xA1 (2ch) 4", "del\x7F", "plain",
      // the same past the first eight bytes, which are looked at a word at a time
      "Moving Head \"B\" (20ch) 5", "0123456789\\back", "a long name then\ttab",
      "ASCII then \xE5\xBA\x8A (8ch) 6", "sixteen bytes ok\x01",
      // and in the last bytes, which a word that may overlap the ones before looks at
      "ab\"c", "abcde\\", "eightbyt\x01",
      "\x1F"
      "abc",
      // records longer than the output buffer (name, type name and an escaped position)
      std::string(32000, 'x') + " (4ch) 7", std::string(30000, '"')};
  WorkbookBuilder book(dir_.file("texts.xlsx"));
  lxw_worksheet* ws = book.sheet("T");
  book.row(ws, 0, {"Name", "ID", "U", "A", "P"});
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    // Positions take the names in reverse, so both text fields meet the awkward cases. The first
    // record gets the 30000 quotes as its position, which grow to 60000 characters once escaped.
    book.row(ws, n, {names[i], n, 1, n, names[names.size() - 1 - i]});
  }
  // The longest number there is.
  book.row(ws, static_cast<int>(names.size()) + 1, {"min", 1, -9223372036854775808.0, 1, "P"});
  const std::string path = book.save();
  const Outcome outcome = run({"--layout", "simple", "--header-row", "0", "--name", "Name", "--id",
                               "ID", "--universe", "U", "--address", "A", "--position", "P", path});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string expected;
  // The expected text comes from reading the same file through the reader directly, so a
  // difference points at the writing of the lines, not at the parsing.
  for (const auto& r :
       addresslist::read_address_list_simple(path, "T", 0, {"Name", "ID", "U", "A", "P"})) {
    // The ordered variant keeps keys as inserted; the plain json type would sort them and no line
    // would match.
    nlohmann::ordered_json j;
    j["fixture_name_raw"] = r.fixture_name_raw;
    j["type_name"] = r.type_name;
    j["channel_count"] = r.channel_count ? nlohmann::ordered_json(*r.channel_count) : nullptr;
    j["fixture_id"] = r.fixture_id;
    j["universe"] = r.universe;
    j["address"] = r.address;
    j["position"] = r.position;
    // Indent -1 keeps the record on one line, false leaves non-ASCII text as UTF-8, and replace
    // substitutes invalid bytes where the default would throw.
    expected += j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }
  EXPECT_EQ(outcome.out, expected);
  // These literal checks do not depend on the reader, so they still fail if it lost the special
  // texts and both sides agreed on the wrong thing.
  EXPECT_NE(outcome.out.find("\\\"A\\\""), std::string::npos);  // the quotes were escaped
  // The lowest signed 64-bit value takes 20 characters with its sign. It is a power of two, so the
  // double in the cell holds it exactly.
  EXPECT_NE(outcome.out.find("\"universe\":-9223372036854775808,"), std::string::npos);
  EXPECT_NE(outcome.out.find("\"type_name\":\"" + std::string(32000, 'x') + "\""),
            std::string::npos);
}

}  // namespace
}  // namespace plexaro::cli
