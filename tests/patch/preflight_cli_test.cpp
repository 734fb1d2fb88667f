// plexaro-tool check, run through its registered entry point on records and matches as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"

namespace plexaro::cli {

// The executable's main.cpp holds the table; this test links only the check command.
std::map<std::string, Command>& commands() {
  // The table is built on the first call, so code that registers a command before main starts
  // finds it ready.
  static std::map<std::string, Command> table;
  return table;
}

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// GoogleTest makes a new object for each test, so each test gets its own folder, removed when the
// object goes.
class CheckCommand : public ::testing::Test {
 protected:
  CheckCommand() {
    // The counter separates folders made in one process, even within one clock tick; the clock
    // value helps to separate processes.
    static std::atomic<unsigned> counter{0};
    dir_ = fs::temp_directory_path() /
           ("plexaro-check-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
            std::to_string(counter++));
    fs::create_directories(dir_);
  }
  ~CheckCommand() override {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Binary mode writes the newlines as given. The temporary stream closes at the end of its
  // statement, so the file is complete before its path is returned.
  std::string file(const std::string& name, const std::string& bytes) const {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Builds a path without creating anything, for output files and for inputs that must be missing.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  struct Outcome {
    int status;
    std::vector<Json> lines;
    std::string err;
  };
  // Runs the command in this process with empty standard input. Each line of its output must be
  // JSON by itself, since parse throws on anything else, and at() throws if no check command is
  // registered.
  Outcome run(const std::vector<std::string>& args) const {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = commands().at("check").run(args, in, out, err);
    Outcome outcome{status, {}, err.str()};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) outcome.lines.push_back(Json::parse(line));
    return outcome;
  }

  // Returns one record as one JSON line with its newline, so calls can be joined with + to make a
  // file.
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

  fs::path dir_;
};

// The Spots take 1-16 and 10-25 in universe 1. They share 10-16, 7 channels; 25 are used, and the
// 487 free ones, 26-512, form a single run.
TEST_F(CheckCommand, PrintsEachFindingThenTheSummaryAndFailsOnAnError) {
  const std::string records =
      file("r.jsonl",
           record("Spot", 16, 1, 1, 1) + record("Spot", 16, 2, 1, 10) + record("Par", 8, 3, 2, 1));
  // Only Spot has a match, so Par keeps the 8 channels of its record and earns a warning.
  const std::string matches =
      file("m.json", R"({"Spot": {"No": 3, "LongName": "Spot", "ShortName": "", "Manufacturer": "",
                  "DMXFootprint": "16", "Mode": ""}})");
  const auto outcome = run({"--records", records, "--matches", matches});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  // Two findings and the summary, which comes last.
  ASSERT_EQ(outcome.lines.size(), 3u);
  const Json& overlap = outcome.lines[0];
  EXPECT_EQ(overlap["severity"], "error");
  EXPECT_EQ(overlap["kind"], "overlap");
  // An ordered_json object compares its members in order, so this fixes the order of the keys as
  // well as the values.
  EXPECT_EQ(overlap["shared"], (Json{{"first", 10}, {"last", 16}}));
  EXPECT_EQ(overlap["fixtures"][1]["channels"], "1.010-1.025");
  EXPECT_EQ(overlap["fixtures"][1]["footprint_source"], "match");
  const Json& unmatched = outcome.lines[1];
  EXPECT_EQ(unmatched["kind"], "unmatched_type");
  EXPECT_EQ(unmatched["severity"], "warning");
  EXPECT_EQ(unmatched["type_name"], "Par");
  EXPECT_EQ(unmatched["fixtures"][0]["footprint_source"], "channel_count");
  const Json& summary = outcome.lines[2]["summary"];
  EXPECT_EQ(summary["errors"], 1);
  EXPECT_EQ(summary["warnings"], 1);
  EXPECT_EQ(summary["universes"][0], (Json{{"universe", 1},
                                           {"fixtures", 2},
                                           {"used", 25},
                                           {"free", 487},
                                           {"largest_free_run", 487},
                                           {"shared", 7}}));
}

// Without --matches the one finding is a warning, which is printed but doesn't change the exit
// status.
TEST_F(CheckCommand, WarningsAloneExitZeroAndTheMapIsWritten) {
  const std::string records = file("r.jsonl", record("Spot", 16, 1, 1, 1));
  const auto outcome = run({"--records", records, "--map", path("map.png")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(outcome.lines.size(), 2u);
  EXPECT_EQ(outcome.lines[0]["kind"], "no_matching");
  // The PNG signature contains a carriage return, newlines and 0x1a, which text mode can alter on
  // Windows, so the file is read as binary.
  std::ifstream png(path("map.png"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The inputs fail at different stages: missing or unknown arguments, a file that isn't there, a
// record cut short, and matches that are valid JSON but an array instead of an object.
TEST_F(CheckCommand, UsageAndInputFailuresAreStatusTwo) {
  const std::string good = file("r.jsonl", record("Spot", 16, 1, 1, 1));
  const std::string broken = file("bad.jsonl", "{\"type_name\": \n");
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
    // A failure must leave standard output empty, even where the records themselves were good.
    EXPECT_TRUE(outcome.lines.empty());
    EXPECT_FALSE(outcome.err.empty());
  }
  // A map that can't be written has its own status, 3, apart from bad input; the folder is never
  // created.
  EXPECT_EQ(run({"--records", good, "--map", path("no-such-folder/map.png")}).status, 3);
}

}  // namespace
}  // namespace plexaro::cli
