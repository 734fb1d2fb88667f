// The match step with remembered type choices, against the console simulator: an answer used on
// the next load, the questions asked again where the memory does not settle them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "runs/runs.h"
#include "scripted_host.h"
#include "settings/type_choices.h"
#include "sim_fixtures.h"

namespace plexaro::runs::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the whole load and match step over a small rig workbook and checks what reaches the user
// and what is kept. A ScriptedHost stands in for the window and gives the answers, a simulator
// lists the console's types, and the choices file carries answers from one run to the next. The
// host then shows the questions, log lines and table rows, while the file is read back through the
// settings code. Answers have to be scripted before the worker is called, because the host reports
// an unscripted question as a failure.
const char* const kSpotQuestion = "Excelの「Spot」(20ch) は、MAのどのFixture Typeですか?";

// Addresses follow the channel counts: Spot takes 20 channels at 1 and 21, beam starts at 41, Zeta
// Wash at 61. Zeta Wash has the exact name of a library type and needs no question, while Spot and
// beam match no name and have to be asked.
std::string rig(const TempDir& dir) {
  return write_universe_blocks(
      dir.file("rig.xlsx"),
      {{1,
        "FOH",
        {{"Spot", 20, {{1, 1}, {2, 21}}}, {"beam", 12, {{3, 41}}}, {"Zeta Wash", 12, {{4, 61}}}}}});
}

std::vector<std::string> questions(const ScriptedHost& host) {
  std::vector<std::string> texts;
  for (const auto& q : host.choice_questions()) texts.push_back(q.text);
  return texts;
}

std::vector<std::string> match_column(const ScriptedHost& host) {
  std::vector<std::string> column;
  for (const auto& row : host.rows()) column.push_back(row.key + " = " + row.match);
  return column;
}

TEST(RememberedMatch, AnswerIsUsedOnTheNextLoadWithoutAskingAndSkipsAreAskedAgain) {
  TempDir dir;
  ConsoleSim sim(sim_options(dir));
  const std::string path = rig(dir);
  const fs::path choices = fs::path(dir.file("user")) / settings::kTypeChoicesFileName;
  FieldSnapshot snapshot = load_snapshot(path, "tamsa");
  // load_snapshot fills in a port text that cannot be read, so without this line the match step
  // would end before any question.
  snapshot.port = port_field(std::to_string(sim.port()));

  ScriptedHost first;
  first.set_type_choices_file(choices);
  first.answer_choice("No.4 Zeta Spot / Acme / Extended / 24ch");  // Spot
  first.answer_choice("(スキップ)");                               // beam
  load_and_match_worker(first, snapshot);
  EXPECT_EQ(first.unused_answers(), 0u);
  EXPECT_EQ(lines_starting(first.log(), "記憶した"), std::vector<std::string>{});
  const std::vector<settings::TypeChoice> kept = settings::load_type_choices(choices).choices;
  ASSERT_EQ(kept.size(), 1u);  // the skip is not remembered
  EXPECT_EQ(kept[0], (settings::TypeChoice{"Spot", 20, "Zeta Spot", "Extended", "Acme", "24", 4}));

  ScriptedHost second;
  second.set_type_choices_file(choices);
  second.answer_choice("(スキップ)");  // beam, asked again
  load_and_match_worker(second, snapshot);
  EXPECT_THAT(questions(second),
              ElementsAre("Excelの「beam」(12ch) は、MAのどのFixture Typeですか?"));
  // The remembered line stands where the choice line would, in code-point order.
  const auto& log = second.log();
  const auto count_line =
      std::find(log.begin(), log.end(), "MA2から 4 件のFixture Typeを取得しました。");
  ASSERT_NE(count_line, log.end());
  // 'S' (0x53) and 'Z' (0x5A) come before 'b' (0x62), so beam is logged last, while the table
  // below keeps it second.
  EXPECT_THAT(
      std::vector<std::string>(count_line + 1, std::min(count_line + 4, log.end())),
      ElementsAre("記憶した対応を使用: 'Spot' -> No.4 Zeta Spot / Extended",
                  "'Zeta Wash' -> 名称完全一致 [No.5 Zeta Wash]", "'beam' はスキップされました。"));
  EXPECT_THAT(match_column(second),
              ElementsAre("Spot = OK(記憶): No.4 Zeta Spot / Acme / Extended / 24ch",
                          "beam = スキップ(未対応)",
                          "Zeta Wash = OK: No.5 Zeta Wash / Acme / Basic / 12ch"));
  EXPECT_EQ(second.working_data().type_matches().at("Spot").No, 4);
  // The rig lists four fixtures. The three left are two Spot and one Zeta Wash, without the
  // skipped beam.
  EXPECT_EQ(second.working_data().records().size(), 3u);
  EXPECT_EQ(second.status(), "✅ 読み込み・照合 完了");
}

TEST(RememberedMatch, QuestionIsAskedAgainWhereTheMemoryDoesNotSettleItAndTheAnswerReplacesIt) {
  // The cases drop this type from the library, list it a second time as No.7, or replace the file
  // with one whose choices are no list. No.3 stays listed in each, so the same answer fits all
  // three.
  const settings::TypeChoice remembered{"Spot", 20, "Zeta Spot", "Extended", "Acme", "24", 4};
  struct Case {
    const char* what;
    std::string library;
    std::string file_bytes;
    bool broken_notice;
  } cases[] = {
      {"the remembered type is gone",
       "3|Zeta Spot|ZS|Acme|AC|16|Standard\n8|Zeta Spot|ZS|Acme|AC|30|Wide\n"
       "5|Zeta Wash|ZW|Acme|AC|12|Basic\n",
       settings::type_choices_json({remembered}), false},
      {"the remembered type is listed twice",
       std::string(kLibrary) + "7|Zeta Spot|ZS|Acme|AC|24|Extended\n",
       settings::type_choices_json({remembered}), false},
      {"the file is broken", kLibrary, "{\"version\": 1, \"choices\": {}}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ConsoleSim sim(sim_options(dir, c.library));
    const fs::path choices = dir.file(settings::kTypeChoicesFileName);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the run reads them.
    std::ofstream(choices, std::ios::binary) << c.file_bytes;
    FieldSnapshot snapshot = load_snapshot(rig(dir), "tamsa");
    snapshot.port = port_field(std::to_string(sim.port()));

    ScriptedHost host;
    host.set_type_choices_file(choices);
    host.answer_choice("No.3 Zeta Spot / Acme / Standard / 16ch");  // Spot
    host.answer_choice("(スキップ)");                               // beam
    load_and_match_worker(host, snapshot);

    EXPECT_EQ(host.unused_answers(), 0u);
    ASSERT_FALSE(host.choice_questions().empty());
    EXPECT_EQ(host.choice_questions()[0].text, kSpotQuestion);
    EXPECT_THAT(lines_starting(host.log(), "記憶した対応を使用"), IsEmpty());
    EXPECT_EQ(lines_starting(host.log(), "記憶した対応のファイルが壊れていたため").size(),
              c.broken_notice ? 1u : 0u);
    EXPECT_EQ(match_column(host)[0], "Spot = OK: No.3 Zeta Spot / Acme / Standard / 16ch");
    // The new answer has the same name and count as the old one, so a single entry must remain,
    // not Extended beside Standard.
    EXPECT_THAT(
        settings::load_type_choices(choices).choices,
        ElementsAre(settings::TypeChoice{"Spot", 20, "Zeta Spot", "Standard", "Acme", "16", 3}));
  }
}

}  // namespace
}  // namespace plexaro::runs::testing
