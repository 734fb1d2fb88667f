// plexaro-tool check, run through its registered entry point on records and matches as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "support/temp_dir.h"

namespace plexaro::cli {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Runs the check command in process and judges it by exit status, JSON lines and error text. Each
// test writes its inputs into the fixture's own temporary folder, passes their paths to run, and
// reads the findings in printed order with the summary last. Status 1 goes with an error finding
// or an unreadable console reply, 0 with warnings alone, 2 with bad usage or input, and 3 with a
// map that cannot be written.
class CheckCommand : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& bytes) const {
    const auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  struct Outcome {
    int status;
    std::vector<Json> lines;
    std::string err;
  };
  Outcome run(const std::vector<std::string>& args) const {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = commands().at("check").run(args, in, out, err);
    Outcome outcome{status, {}, err.str()};
    std::istringstream lines(out.str());
    // Each printed line must be a complete JSON value: parse throws on anything else, a blank line
    // included, and the test fails. No output leaves the vector empty, which the failure tests
    // rely on.
    for (std::string line; std::getline(lines, line);) outcome.lines.push_back(Json::parse(line));
    return outcome;
  }

  // Returns one JSON object ending in a line break, so calls joined with + form a JSONL file. The
  // name is derived from type and ID, and the position is left empty.
  static std::string record(const std::string& type, int ch, int id, int universe, int address) {
    return Json{{"fixture_name_raw", type + " " + std::to_string(id)},
                {"type_name", type},
                {"channel_count", ch},
                {"fixture_id", id},
                {"universe", universe},
                {"address", address},
                {"position", ""}}
               .dump() +
           "\n";
  }

  test_support::TempDir dir_;
};

TEST_F(CheckCommand, PrintsEachFindingThenTheSummaryAndFailsOnAnError) {
  // The second Spot starts inside the first: 16 channels from 1 reach 16, 16 from 10 reach 25, so
  // 10 to 16 are shared. Par sits alone in universe 2 and has no entry in the matches, which gives
  // the warning.
  const std::string records =
      file("r.jsonl",
           record("Spot", 16, 1, 1, 1) + record("Spot", 16, 2, 1, 10) + record("Par", 8, 3, 2, 1));
  const std::string matches =
      file("m.json", R"({"Spot": {"No": 3, "LongName": "Spot", "ShortName": "", "Manufacturer": "",
                  "DMXFootprint": "16", "Mode": ""}})");
  const auto outcome = run({"--records", records, "--matches", matches});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  ASSERT_EQ(outcome.lines.size(), 3u);
  const Json& overlap = outcome.lines[0];
  EXPECT_EQ(overlap["severity"], "error");
  EXPECT_EQ(overlap["kind"], "overlap");
  EXPECT_EQ(overlap["shared"], (Json{{"first", 10}, {"last", 16}}));
  EXPECT_EQ(overlap["fixtures"][1]["channels"], "1.010-1.025");
  // The footprint comes from the match's DMXFootprint when the type has one. Par has none, so its
  // finding below names the record's own channel count as the source.
  EXPECT_EQ(overlap["fixtures"][1]["footprint_source"], "match");
  const Json& unmatched = outcome.lines[1];
  EXPECT_EQ(unmatched["kind"], "unmatched_type");
  EXPECT_EQ(unmatched["severity"], "warning");
  EXPECT_EQ(unmatched["type_name"], "Par");
  EXPECT_EQ(unmatched["fixtures"][0]["footprint_source"], "channel_count");
  const Json& summary = outcome.lines[2]["summary"];
  EXPECT_EQ(summary["errors"], 1);
  EXPECT_EQ(summary["warnings"], 1);
  // Shared channels count once in used: 1 to 25 is 25, not 16 + 16 = 32. That leaves 512 - 25 =
  // 487 free, all in one run from 26 to 512, and 10 to 16 makes 7 shared.
  EXPECT_EQ(summary["universes"][0], (Json{{"universe", 1},
                                           {"fixtures", 2},
                                           {"used", 25},
                                           {"free", 487},
                                           {"largest_free_run", 487},
                                           {"shared", 7}}));
}

TEST_F(CheckCommand, WarningsAloneExitZeroAndTheMapIsWritten) {
  const std::string records = file("r.jsonl", record("Spot", 16, 1, 1, 1));
  // No --matches is given, so the one finding is about the missing matching, and it does not raise
  // the status.
  const auto outcome = run({"--records", records, "--map", path("map.png")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(outcome.lines.size(), 2u);
  EXPECT_EQ(outcome.lines[0]["kind"], "no_matching");
  std::ifstream png(path("map.png"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  // These eight bytes are the PNG signature. It contains both CR LF and a lone LF, so the file has
  // to be read in binary mode for the comparison to hold on each platform.
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(CheckCommand, UsageAndInputFailuresAreStatusTwo) {
  const std::string good = file("r.jsonl", record("Spot", 16, 1, 1, 1));
  const std::string broken = file("bad.jsonl", "{\"type_name\": \n");
  // The first three are usage errors, the others input that cannot be used: a missing file, a line
  // of JSON cut short, and matches that are valid JSON but an array instead of an object keyed by
  // type. In each case nothing may reach the output, even where the records themselves are good.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--records"},
      {"--records", good, "--bogus"},
      {"--records", path("missing.jsonl")},
      {"--records", broken},
      {"--records", good, "--matches", file("m.json", "[1, 2]")},
  };
  for (const auto& args : cases) {
    const auto outcome = run(args);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(outcome.lines.empty());
    EXPECT_FALSE(outcome.err.empty());
  }
  // The inputs are good here and only the map's folder is missing, so the failure has a status of
  // its own, apart from the 2 for bad input.
  EXPECT_EQ(run({"--records", good, "--map", path("no-such-folder/map.png")}).status, 3);
}

// A console reply in the console's own layout: every value starts at the column of its title.
std::string table(const std::vector<std::vector<std::string>>& rows,
                  const std::vector<int>& widths) {
  std::string out;
  for (const auto& cells : rows) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      line += cells[i];
      // The last cell gets no padding, so widths needs one entry fewer than the cells. A cell must
      // not be longer than its width: the subtraction is unsigned and would wrap to a huge count.
      // Lengths are in bytes, which equal columns only for ASCII text.
      if (i + 1 < cells.size())
        line.append(static_cast<std::size_t>(widths[i]) - cells[i].size(), ' ');
    }
    out += line + "\r\n";
  }
  return out;
}

TEST_F(CheckCommand, SavedConsoleRepliesAddTheConsolesPatch) {
  // Each record meets the console differently. 101 is already there at 1.001; 102 exists there at
  // 1.017 but is wanted at 33; 401 is unknown to the console, but its channels 2.010 to 2.021 run
  // into Beam 1.
  const std::string records =
      file("r.jsonl", record("Spot", 16, 101, 1, 1) + record("Spot", 16, 102, 1, 33) +
                          record("Wash", 12, 401, 2, 10));
  const std::string matches = file(
      "m.json", R"({"Spot": {"No": 3, "LongName": "Zeta Spot", "ShortName": "", "Manufacturer": "",
                  "DMXFootprint": "16", "Mode": "Std"},
                  "Wash": {"No": 5, "LongName": "Zeta Wash", "ShortName": "", "Manufacturer": "",
                  "DMXFootprint": "12", "Mode": ""}})");
  const std::vector<int> fixture_columns = {12, 12, 7, 7, 24, 7};
  // Beam 1 and Par 1 have IDs that no record uses. Par 1 has an empty Patch cell, so it counts as
  // listed but occupies no channel.
  const std::string listing =
      file("list_fixture.txt",
           "List Fixture\r\n" +
               table({{"", "Name", "FixId", "ChaId", "FixtureType", "Patch", "NoParameters"},
                      {"Fixture 101", "Spot 1", "101", "", "3 Zeta Spot Std", "1.001", "No"},
                      {"Fixture 102", "Spot 2", "102", "", "3 Zeta Spot Std", "1.017", "No"},
                      {"Fixture 201", "Beam 1", "201", "201", "4 Nova Beam 20CH", "2.001", "No"},
                      {"Fixture 301", "Par 1", "301", "", "12 LED Par 8ch", "", "No"}},
                     fixture_columns));
  // The listing gives only a start address. The 20 in FixtureType 4's DMXFootprint is what
  // stretches Beam 1 from 2.001 to 2.020.
  const std::string types =
      file("list_fixturetype.txt",
           table({{"", "No.", "LongName", "ShortName", "Manufacturer", "ShortManu", "DMXFootprint",
                   "Instances", "Mode"},
                  {"FixtureType 3", "3", "Zeta Spot", "ZSpot", "Zeta", "ZETA", "16", "1", "Std"},
                  {"FixtureType 4", "4", "Nova Beam", "NBeam", "Nova", "", "20", "1", "20CH"},
                  {"FixtureType 12", "12", "LED Par", "Par", "Lumen", "LUMEN", "8", "1", "8ch"}},
                 {15, 5, 12, 10, 14, 11, 14, 11}));

  const auto outcome = run({"--records", records, "--matches", matches, "--console-listing",
                            listing, "--console-types", types});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  ASSERT_EQ(outcome.lines.size(), 3u);
  const Json& overlap = outcome.lines[0];
  EXPECT_EQ(overlap["kind"], "console_overlap");
  EXPECT_EQ(overlap["severity"], "error");
  // Wash covers 10 to 21 and Beam 1 covers 1 to 20, so they share 10 to 20.
  EXPECT_EQ(overlap["shared"], (Json{{"first", 10}, {"last", 20}}));
  EXPECT_EQ(overlap["fixtures"][1]["name"], "Beam 1");
  EXPECT_EQ(overlap["fixtures"][1]["channels"], "2.001-2.020");
  EXPECT_EQ(overlap["fixtures"][1]["console_only"], true);
  // The key is left out for a fixture from the records, not written as false.
  EXPECT_FALSE(overlap["fixtures"][0].contains("console_only"));
  const Json& taken = outcome.lines[1];
  EXPECT_EQ(taken["kind"], "console_id_taken");
  EXPECT_EQ(taken["severity"], "warning");
  EXPECT_EQ(taken["fixtures"][0]["fixture_id"], 102);
  const Json& summary = outcome.lines[2]["summary"];
  EXPECT_EQ(summary["fixtures"], 3);
  // Of the four listed, 201 and 301 are not in the records, which makes two console-only. Only 101
  // agrees in type and address, so one counts as it is; 102 has the same ID but another address.
  EXPECT_EQ(summary["console"]["listed"], 4);
  EXPECT_EQ(summary["console"]["console_only"], 2);
  EXPECT_EQ(summary["console"]["as_they_are"], 1);
  EXPECT_EQ(summary["console"]["line"],
            "コンソールと照合: Excelの 3 台中 1 台は、すでにコンソールに同じ機材・同じアドレスで"
            "パッチされています(コンソール上の機材 4 台、うちExcelにないもの 2 台)。");
  EXPECT_EQ(summary["universes"][1]["console_fixtures"], 1);

  // Without the types the beam takes one channel, 2.001: only the warning is left.
  const auto one_channel =
      run({"--records", records, "--matches", matches, "--console-listing", listing});
  // With Beam 1 ending at 2.001, Wash from 2.010 no longer touches it. The error goes and the
  // status drops from 1 to 0.
  EXPECT_EQ(one_channel.status, 0) << one_channel.err;
  ASSERT_EQ(one_channel.lines.size(), 2u);
  EXPECT_EQ(one_channel.lines[0]["kind"], "console_id_taken");

  // A reply that is no listing, for the fixtures or for their types: no console findings.
  const std::string nothing = file("nothing.txt", "Error #72: COMMAND NOT EXECUTED\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--records", records, "--console-listing", nothing},
           {"--records", records, "--console-listing", listing, "--console-types", nothing}}) {
    const auto failed = run(args);
    // Status 1 is also what error findings give, so the empty output and the message are what tell
    // this failure apart. The second case shows that a good listing does not help when the types
    // cannot be read.
    EXPECT_EQ(failed.status, 1) << ::testing::PrintToString(args);
    EXPECT_TRUE(failed.lines.empty());
    EXPECT_EQ(failed.err, "コンソールの一覧を読み取れませんでした\n");
  }
  // The types without the listing is a usage error.
  const auto usage = run({"--records", records, "--console-types", types});
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.lines.empty());
}

}  // namespace
}  // namespace plexaro::cli
