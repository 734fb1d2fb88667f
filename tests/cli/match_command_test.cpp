// plexaro-tool match --choices: the remembered type choices answer the questions they answer,
// and a broken file is an error that leaves the file where it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "settings/type_choices.h"
#include "support/temp_dir.h"

namespace plexaro::runs {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

const console::FixtureTypeEntry kExtended{4, "Zeta Spot", "ZS", "Acme", "24", "Extended"};

struct ToolOutcome {
  int status;
  std::string out;
  std::string err;
};

ToolOutcome run_match(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  try {
    status = cli::commands().at("match").run(args, in, out, err);
  } catch (const std::exception& e) {  // what main does with a file that cannot be read
    err << e.what();
    status = 1;
  }
  return {status, out.str(), err.str()};
}

TEST(TypeChoices, ToolAnswersTheQuestionsTheFileAnswers) {
  TempDir dir;
  const std::string listing = dir.file("types.txt");
  std::ofstream(listing, std::ios::binary)
      << "FixtureType 3  3  Zeta Spot  ZS  Acme  AC  16  1  Standard\r\n"
         "FixtureType 4  4  Zeta Spot  ZS  Acme  AC  24  1  Extended\r\n"
         "FixtureType 5  5  Zeta Wash  ZW  Acme  AC  12  1  Basic\r\n";
  const std::string choices = dir.file(settings::kTypeChoicesFileName);
  settings::remember_type_choice(choices, settings::make_type_choice("Spot", 20, kExtended));
  // Remembered and asked; remembered for another count; matched by itself (memory not used).
  const std::string input =
      "{\"type_name\": \"Spot\", \"channel_counts\": [20, 20]}\n"
      "{\"type_name\": \"Spot\", \"channel_counts\": [18]}\n"
      "{\"type_name\": \"Zeta Wash\", \"channel_counts\": [12]}\n";

  const ToolOutcome with = run_match({"--listing", listing, "--choices", choices}, input);
  ASSERT_EQ(with.status, 0) << with.err;
  std::vector<std::string> lines;
  std::istringstream split(with.out);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"({"outcome":"remembered","No":4})");
  EXPECT_THAT(lines[1], ::testing::StartsWith(R"({"outcome":"question")"));
  EXPECT_EQ(lines[2], R"({"outcome":"exact","No":5})");

  const ToolOutcome without = run_match({"--listing", listing}, input);
  EXPECT_THAT(without.out, ::testing::StartsWith(R"({"outcome":"question")"));

  // A broken file is an error here: the tool never moves the user's files.
  const std::string broken = dir.file("broken.json");
  std::ofstream(broken, std::ios::binary) << "{";
  const ToolOutcome failed = run_match({"--listing", listing, "--choices", broken}, input);
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.err, ::testing::HasSubstr("broken.json"));
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(fs::exists(broken));
}

}  // namespace
}  // namespace plexaro::runs
