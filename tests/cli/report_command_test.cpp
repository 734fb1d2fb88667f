// plexaro-tool report, run through its registered entry point: what it writes, what it prints,
// and how it says no.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addresslist/xlsx/workbook.h"
#include "cli/command_registry.h"
#include "support/temp_dir.h"

namespace plexaro::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Runs the report command in process on sample console files from the source tree and writes the
// workbook into a temporary folder. The first test opens the written file again and compares it
// with the JSON summary the command printed, so neither is taken on its own word. The second goes
// through the refusals and checks status, message and that nothing was printed.
const std::string kConsole = std::string(PLEXARO_SOURCE_DIR) + "/tests/fixtures/console/";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Output is kept as one string because a successful run prints a single JSON document. Exceptions
// are not caught here, so one escaping the command fails the test.
Outcome run(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const int status = commands().at("report").run(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(ReportCommand, WritesTheFourSheetsAndSaysHowManyRowsEachHas) {
  plexaro::test_support::TempDir dir;
  const std::string out = dir.file("verify_パッチ表.xlsx");
  const auto outcome =
      run({"--records", kConsole + "verify_partial.jsonl", "--matches",
           kConsole + "verify_matches.json", "--console-listing", kConsole + "list_fixture.txt",
           "--console-types", kConsole + "list_fixturetype.txt", "--out", out});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Json printed = Json::parse(outcome.out);
  EXPECT_EQ(printed["out"], out);
  const auto workbook = addresslist::xlsx::Workbook::open(out);
  // Equal counts, together with the lookup of each printed name below, tie the summary to the
  // sheets in the file.
  ASSERT_EQ(workbook.sheet_names().size(), printed["sheets"].size());
  std::size_t fixtures = 0;
  for (const auto& sheet : printed["sheets"]) {
    const auto read = workbook.sheet(sheet["name"].get<std::string>());
    // The extra row is the heading, which the printed count leaves out.
    EXPECT_EQ(read.row_count(), sheet["rows"].get<std::size_t>() + 1) << sheet["name"];
    if (sheet["name"] == "パッチ") fixtures = sheet["rows"].get<std::size_t>();
  }
  std::ifstream records(kConsole + "verify_partial.jsonl");
  std::size_t lines = 0;
  // Blank lines are not records, so they are not counted. The patch sheet must have one row for
  // each remaining line.
  for (std::string line; std::getline(records, line);) lines += line.empty() ? 0 : 1;
  EXPECT_EQ(fixtures, lines);
  // The console was asked: its fixtures are counted per universe.
  const auto universes = workbook.sheet("ユニバース");
  bool console_column = false;
  // Row 0 holds the headings. The search goes by text, so the column may stand anywhere in the
  // sheet.
  for (std::size_t col = 0; col < universes.row_width(0); ++col) {
    console_column = console_column || universes.cell(0, col).text == "コンソール上の既存機材";
  }
  EXPECT_TRUE(console_column);
}

TEST(ReportCommand, RefusesWithoutItsThreeFilesAndFailsWhereItCannotWrite) {
  plexaro::test_support::TempDir dir;
  const std::string records = kConsole + "verify_partial.jsonl";
  const std::string matches = kConsole + "verify_matches.json";
  const std::string out = dir.file("x.xlsx");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // The first three each leave out one required option. The fourth has all three, so only the
  // types without a listing can be refused. The last two pass the option checks and fail on the
  // files: unreadable input gives 2, an output folder that does not exist gives 3.
  const std::vector<Case> cases = {
      {{"--matches", matches, "--out", out}, 2, "report: --records FILE is required"},
      {{"--records", records, "--out", out}, 2, "report: --matches FILE is required"},
      {{"--records", records, "--matches", matches}, 2, "report: --out FILE.xlsx is required"},
      {{"--records", records, "--matches", matches, "--console-types", matches, "--out", out},
       2,
       "report: --console-types needs --console-listing"},
      {{"--records", dir.file("none.jsonl"), "--matches", matches, "--out", out}, 2, "report: "},
      {{"--records", records, "--matches", matches, "--out", dir.file("no/such/x.xlsx")},
       3,
       "report: ファイルを作成できません: "},
  };
  for (const Case& c : cases) {
    const auto outcome = run(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.says;
    // rfind from position 0 tests for a prefix, so the text after it, such as a path or a reason,
    // is left open.
    EXPECT_EQ(outcome.err.rfind(c.says, 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  // Four of the cases name this path as their output, and none may leave a file there.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace plexaro::cli
