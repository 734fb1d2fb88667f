/*
 * Checks how a fixture type name from a workbook, with its channel counts, is matched to the
 * console's fixture types. The outcome is an exact match, a similar one, a similar one settled by
 * channel count, or a question for the user. The helpers build small console lists, and a table of
 * worked examples runs through the scoring, the one-shot call and the reusable matcher, with
 * expect_outcome as the judge. The later tests take single rules: mapping an answer back to an
 * entry, comparing footprints, ordering candidates, and the text handling underneath.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "patch/patch.h"

namespace plexaro::patch {
namespace {

using console::FixtureTypeEntry;
using Counts = std::vector<std::optional<std::int64_t>>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The parameters end with mode, footprint, but the struct takes footprint first. Both are strings,
// so a swap would still compile.
FixtureTypeEntry entry(std::int64_t no, std::string long_name, std::string manufacturer,
                       std::string mode, std::string footprint) {
  return FixtureTypeEntry{
      no, std::move(long_name), "", std::move(manufacturer), std::move(footprint), std::move(mode)};
}

std::vector<FixtureTypeEntry> four_entries() {
  return {entry(3, "Zeta Spot", "Acme", "Standard", "16"),
          entry(4, "Zeta Spot", "Acme", "Extended", "24"),
          entry(5, "Zeta Wash", "Acme", "Basic", "12"),
          entry(6, "LED Par 64", "Generic", "RGBW", "4")};
}

// No 7 has an empty long name and mode. In the worked examples it scores 2 against whatever name
// is asked for, so it can win alone or force a tie.
std::vector<FixtureTypeEntry> five_entries() {
  auto list = four_entries();
  list.push_back(entry(7, "", "Acme", "", "1"));
  return list;
}

// The labels are spelled out instead of being made with entry_label, so a change in the label
// format shows up as a failure. They must stand above kWorkedExamples, which copies them during
// initialisation.
const std::string kLabel3 = "No.3 Zeta Spot / Acme / Standard / 16ch";
const std::string kLabel4 = "No.4 Zeta Spot / Acme / Extended / 24ch";
const std::string kLabel5 = "No.5 Zeta Wash / Acme / Basic / 12ch";
const std::string kLabel6 = "No.6 LED Par 64 / Generic / RGBW / 4ch";
const std::string kLabel7 = "No.7  / Acme /  / 1ch";
const std::string kSkip = kSkipOption;

// One row of the table. The expected scores add up as 2 when one blank-free, upper-cased name
// contains the other, plus 1 for each shared token: "Zeta" gets 2 + 1 against "Zeta Spot", while
// "Par64" gets just 2 against "LED Par 64", whose tokens are LED, PAR and 64. "ZETA SPOT" is not
// Exact because No 3 and No 4 both bear that name; they tie at 4 and the count of 16 picks No 3.
struct MatchCase {
  std::string excel_name;
  Counts counts;
  bool with_no7;
  std::vector<int> scores;  // against the list in console order; empty: not checked
  MatchKind kind;
  std::int64_t no;  // the chosen entry, 0 for a question
  int best_score;   // checked for the two similar kinds
  std::string title;
  std::vector<std::string> options;
  std::vector<std::int64_t> candidate_nos;
};

// The worked examples: the four-entry console list, then the same list with No 7 added.
const MatchCase kWorkedExamples[] = {
    {"ZETA SPOT", {16, 16}, false, {4, 4, 1, 0}, MatchKind::SimilarWithChannel, 3, 4, "", {}, {}},
    {"Zeta Wash", {12}, false, {}, MatchKind::Exact, 5, 0, "", {}, {}},
    {"Par64", {std::nullopt}, false, {0, 0, 0, 2}, MatchKind::Similar, 6, 2, "", {}, {}},
    {"Zeta", {24, 24, 16}, false, {3, 3, 3, 0}, MatchKind::SimilarWithChannel, 4, 3, "", {}, {}},
    {"Spot",
     {20},
     false,
     {3, 3, 0, 0},
     MatchKind::Question,
     0,
     0,
     "Excelの「Spot」(20ch) は、MAのどのFixture Typeですか?",
     {kLabel3, kLabel4, kLabel5, kLabel6, kSkip},
     {3, 4, 5, 6}},
    {"Zeta Spot",
     {std::nullopt, std::nullopt},
     false,
     {4, 4, 1, 0},
     MatchKind::Question,
     0,
     0,
     "Excelの「Zeta Spot」 は、MAのどのFixture Typeですか?",
     {kLabel3, kLabel4, kLabel5, kLabel6, kSkip},
     {3, 4, 5, 6}},
    {"ムービング",
     {std::nullopt},
     false,
     {0, 0, 0, 0},
     MatchKind::Question,
     0,
     0,
     "Excelの「ムービング」 は、MAのどのFixture Typeですか?",
     {kLabel3, kLabel4, kLabel5, kLabel6, kSkip},
     {3, 4, 5, 6}},
    {"ムービング", {std::nullopt}, true, {0, 0, 0, 0, 2}, MatchKind::Similar, 7, 2, "", {}, {}},
    {"Par64",
     {std::nullopt},
     true,
     {0, 0, 0, 2, 2},
     MatchKind::Question,
     0,
     0,
     "Excelの「Par64」 は、MAのどのFixture Typeですか?",
     {kLabel6, kLabel7, kLabel3, kLabel4, kLabel5, kSkip},
     {6, 7, 3, 4, 5}},
    {"ZETA SPOT", {16}, true, {4, 4, 1, 0, 2}, MatchKind::SimilarWithChannel, 3, 4, "", {}, {}},
};

std::vector<std::int64_t> nos(const std::vector<FixtureTypeEntry>& entries) {
  std::vector<std::int64_t> result;
  for (const auto& e : entries) result.push_back(e.No);
  return result;
}

// The ASSERT macros return from this helper alone, so a caller carries on after a failure. They
// still guard the lines below them: the entry is not read unless it is present.
void expect_outcome(const MatchCase& c, const MatchOutcome& outcome) {
  ASSERT_EQ(outcome.kind, c.kind);
  if (c.kind == MatchKind::Question) {
    EXPECT_FALSE(outcome.entry.has_value());
    EXPECT_EQ(outcome.question.dialog_title, c.title);
    EXPECT_THAT(outcome.question.options, ElementsAreArray(c.options));
    EXPECT_THAT(nos(outcome.question.candidates), ElementsAreArray(c.candidate_nos));
    return;
  }
  ASSERT_TRUE(outcome.entry.has_value());
  EXPECT_EQ(outcome.entry->No, c.no);
  // An exact match is found by name, so the table's score for it is just a filler.
  if (c.kind != MatchKind::Exact) {
    EXPECT_EQ(outcome.best_score, c.best_score);
  }
}

TEST(FixtureTypeMatching, WorkedExamples) {
  for (const auto& c : kWorkedExamples) {
    SCOPED_TRACE(c.excel_name + (c.with_no7 ? " (with No 7)" : ""));
    const auto list = c.with_no7 ? five_entries() : four_entries();
    // Scores are taken in list order, so the first belongs to No 3, the second to No 4 and so on.
    if (!c.scores.empty()) {
      std::vector<int> scores;
      for (const auto& ft : list) scores.push_back(score_candidate(c.excel_name, ft));
      EXPECT_THAT(scores, ElementsAreArray(c.scores));
    }
    expect_outcome(c, match_fixture_type(c.excel_name, c.counts, list));
    // The matcher built once gives the same outcome as the one-shot call.
    const FixtureTypeMatcher matcher(list);
    expect_outcome(c, matcher.match(c.excel_name, c.counts));
  }
}

TEST(FixtureTypeMatching, AnswerMapping) {
  // Copies the question out of the temporary outcome, so that it can be used on the lines below.
  const auto question = match_fixture_type("Spot", {20}, four_entries()).question;
  const auto chosen = map_answer(question, kLabel4);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->No, 4);
  // The skip option, no answer and an unknown label all give an empty result, so a caller cannot
  // tell them apart from the return value.
  EXPECT_FALSE(map_answer(question, kSkip).has_value());
  EXPECT_FALSE(map_answer(question, std::nullopt).has_value());
  EXPECT_FALSE(map_answer(question, "No.9 Nothing / x / y / 1ch").has_value());

  // Two candidates with the same label: the earlier one is taken.
  auto twin_a = entry(9, "Twin", "Acme", "M", "8");
  auto twin_b = twin_a;
  twin_a.ShortName = "first";
  twin_b.ShortName = "second";
  // The label does not show ShortName, so the twins read the same. The three options are the two
  // equal labels and the skip entry. Picking options[1], the second twin's label, still returns
  // the first twin, as the answer is looked up by its text and not by its position.
  const auto twins = match_fixture_type("Other", {}, {twin_a, twin_b}).question;
  ASSERT_EQ(twins.options.size(), 3u);
  const auto taken = map_answer(twins, twins.options[1]);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->ShortName, "first");
}

// With nothing to choose from there is still a question, so the user can skip the type. The title
// keeps the channel count.
TEST(FixtureTypeMatching, EmptyConsoleListAsksWithOnlySkip) {
  const auto outcome = match_fixture_type("Zeta Spot", {16}, {});
  ASSERT_EQ(outcome.kind, MatchKind::Question);
  EXPECT_EQ(outcome.question.dialog_title,
            "Excelの「Zeta Spot」(16ch) は、MAのどのFixture Typeですか?");
  EXPECT_THAT(outcome.question.options, ElementsAre(kSkip));
  EXPECT_THAT(outcome.question.candidates, IsEmpty());
}

TEST(FixtureTypeMatching, ExactNameIgnoresBlanksAndCaseButNotFullWidth) {
  const std::vector<FixtureTypeEntry> list = {entry(1, "Zeta Spot", "Acme", "A", "16"),
                                              entry(2, "Other", "Acme", "A", "8")};
  // The blanks tried here include a tab, the ideographic space U+3000 and the no-break space
  // U+00A0; each name reduces to ZETASPOT. No counts are passed, so the name alone decides.
  for (const std::string name : {"zetaspot", " ZETA\u3000spot\t", "Zeta\u00A0Spot"}) {
    SCOPED_TRACE(name);
    const auto outcome = match_fixture_type(name, {}, list);
    ASSERT_EQ(outcome.kind, MatchKind::Exact);
    EXPECT_EQ(outcome.entry->No, 1);
  }
  // Full-width letters are neither an exact name nor tokens: nothing is shared at all.
  const auto full_width = match_fixture_type("Ｚｅｔａ Ｓｐｏｔ", {}, list);
  EXPECT_EQ(full_width.kind, MatchKind::Question);
  EXPECT_EQ(score_candidate("Ｚｅｔａ Ｓｐｏｔ", list[0]), 0);
}

// The words are swapped, so neither joined name contains the other and just the shared tokens
// score: 2 for No 3, 1 for No 5. The count of 24 fits No 5, but footprints are consulted only to
// break a tie for the top score.
TEST(FixtureTypeMatching, SingleTopCandidateIsTakenWhateverItsFootprint) {
  const std::vector<FixtureTypeEntry> list = {entry(3, "Zeta Spot", "Acme", "A", "16"),
                                              entry(5, "Zeta Wash", "Acme", "B", "24")};
  const auto outcome = match_fixture_type("Spot Zeta", {24, 24}, list);
  ASSERT_EQ(outcome.kind, MatchKind::Similar);
  EXPECT_EQ(outcome.entry->No, 3);
  EXPECT_EQ(outcome.best_score, 2);
}

TEST(FixtureTypeMatching, FootprintComparedAsTrimmedDecimalText) {
  struct Case {
    std::vector<std::string> footprints;
    MatchKind kind;
    std::int64_t no;
  };
  // Both entries tie on the name, so the footprint has to decide. It is compared as text: "016"
  // and "16.0" do not equal "16", while outer blanks, U+3000 among them, are ignored.
  const Case cases[] = {
      {{" 16\u3000", "24"}, MatchKind::SimilarWithChannel, 1},
      {{"016", "16.0"}, MatchKind::Question, 0},
      {{"016", "16"}, MatchKind::SimilarWithChannel, 2},
      {{"16", "16"}, MatchKind::Question, 0},  // the count singles out neither
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.footprints[0] + "|" + c.footprints[1]);
    const std::vector<FixtureTypeEntry> list = {
        entry(1, "Zeta Spot", "Acme", "A", c.footprints[0]),
        entry(2, "Zeta Spot", "Acme", "B", c.footprints[1])};
    const auto outcome = match_fixture_type("Zeta Spot", {16}, list);
    ASSERT_EQ(outcome.kind, c.kind);
    // A zero marks a question, which carries no entry to read.
    if (c.no != 0) {
      EXPECT_EQ(outcome.entry->No, c.no);
    }
  }
}

// A blank name reduces to the empty string, which every name contains, hence the 2. All four
// entries then tie, and without a count the result must be a question and not an arbitrary pick.
TEST(FixtureTypeMatching, BlankWorkbookNameScoresTwoAgainstEveryEntry) {
  for (const auto& ft : four_entries()) EXPECT_EQ(score_candidate("\u3000 ", ft), 2);
  EXPECT_EQ(match_fixture_type("", {}, four_entries()).kind, MatchKind::Question);
}

TEST(FixtureTypeMatching, QuestionListsEveryEntryBestFirstInConsoleOrder) {
  // Enough entries that an unstable sort would reorder equal scores.
  std::vector<FixtureTypeEntry> list;
  std::vector<std::int64_t> spots, others;
  // Multiples of three are named "Spot n" and score 3; the 27 "Wash" entries score 0. No footprint
  // of 8 equals the count of 12, so the tie among the 13 spots stays open. The question must list
  // the spots 3 to 39 and then the others, both in ascending order, and the skip entry makes 41
  // options.
  for (std::int64_t no = 1; no <= 40; ++no) {
    const bool spot = no % 3 == 0;
    list.push_back(entry(no, spot ? "Spot " + std::to_string(no) : "Wash", "Acme", "M", "8"));
    (spot ? spots : others).push_back(no);
  }
  const auto outcome = match_fixture_type("Spot", {12}, list);
  ASSERT_EQ(outcome.kind, MatchKind::Question);
  std::vector<std::int64_t> expected = spots;
  expected.insert(expected.end(), others.begin(), others.end());
  EXPECT_THAT(nos(outcome.question.candidates), ElementsAreArray(expected));
  ASSERT_EQ(outcome.question.options.size(), 41u);
  // Index 2 holds No 3, the first spot.
  EXPECT_EQ(outcome.question.options.front(), entry_label(list[2]));
  EXPECT_EQ(outcome.question.options.back(), kSkip);
}

TEST(FixtureTypeMatching, TypeChannelCountIsTheMostFrequent) {
  struct Case {
    Counts counts;
    std::optional<std::int64_t> expected;
  };
  // Missing counts are not tallied, but zero is a real value. A tie goes to the value that reached
  // the winning tally first, so {16, 24} gives 16.
  const Case cases[] = {
      {{}, std::nullopt},     {{std::nullopt, std::nullopt}, std::nullopt},
      {{24, 24, 16}, 24},     {{std::nullopt, 16, std::nullopt}, 16},
      {{16, 24, 24, 16}, 24},  // a tie: 24 reached two first
      {{16, 24}, 16},         {{0, 0, 5}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(type_channel_count(c.counts), c.expected);
}

// Upper-casing may lengthen the text, as ß becomes SS, so input and output cannot be assumed to
// have equal length. The control character U+001F counts as white space and goes too.
TEST(Normalize, RemovesUnicodeWhiteSpaceAndUpperCasesFully) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zeta Spot", "ZETASPOT"},
      {"straße", "STRASSE"},
      {"ムービング\u3000ライト", "ムービングライト"},
      {"a\tb\nc\rd\u001Fe\u00A0f", "ABCDEF"},
      {"a\u200Bb", "A\u200BB"},  // the zero-width space is no white space
      {"ｚｅｔａ", "ＺＥＴＡ"},  // full-width letters stay full-width
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize(input), expected) << input;
}

// The split comes after upper-casing. That order lets the ligature become the ASCII letters FI and
// join XTURE in one token; split first, it would be lost as a separator. The result is a set
// without empty pieces, so "-Spot--spot.." leaves one SPOT.
TEST(Tokenize, KeepsAsciiLettersAndDigitsAfterUpperCasing) {
  const std::pair<std::string, std::set<std::string>> cases[] = {
      {"Zeta Spot (16ch)", {"ZETA", "SPOT", "16CH"}},
      {"\uFB01xture", {"FIXTURE"}},  // the ligature ﬁ upper-cases to FI
      {"\u0131x", {"IX"}},           // dotless i upper-cases to I
      {"-Spot--spot..", {"SPOT"}},
      {"ＺＥＴＡ１６", {}},
      {"ムービングA1ライト", {"A1"}},
      {"", {}},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(tokenize(input), expected) << input;
}

TEST(EntryLabel, KeepsEmptyFieldsBetweenTheirBlanks) {
  EXPECT_EQ(entry_label(five_entries()[4]), kLabel7);
  EXPECT_EQ(entry_label(four_entries()[0]), kLabel3);
}

}  // namespace
}  // namespace plexaro::patch
