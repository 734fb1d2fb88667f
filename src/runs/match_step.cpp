/*
 * Decides which console fixture type each workbook type name stands for. The console's list is
 * fetched once and handed to a matcher; the records are grouped by type name, and each name is
 * settled by the matcher itself, by a remembered choice or by asking the user, in that order.
 * Matches and unresolved names are gathered locally and stored in the working data in a single
 * call after the last name is decided. A failure on the way is turned into a status text for the
 * caller, with the matches left empty.
 */
#include "runs/match_step.h"

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/run_guard.h"
#include "runs/runs.h"
#include "settings/type_choices.h"
#include "text/text.h"

namespace plexaro::runs::detail {

namespace {

using console::FixtureTypeEntry;

// The remembered choices, read from the file at the first type question only, so that a load
// whose types all match by themselves never touches the file.
class ChoiceMemory {
 public:
  ChoiceMemory(RunHost& host, std::optional<std::filesystem::path> file)
      : host_(host), file_(std::move(file)) {}

  std::optional<FixtureTypeEntry> recall(const std::string& type_name,
                                         std::optional<std::int64_t> channel_count,
                                         const std::vector<FixtureTypeEntry>& listed) {
    if (!file_) return std::nullopt;
    // One load serves all later questions of the run. The flag is separate from choices_ because a
    // file that holds no choices is also a finished load.
    if (!loaded_) {
      settings::LoadedTypeChoices loaded = settings::load_type_choices(*file_);
      if (!loaded.notice.empty()) host_.print(loaded.notice);
      choices_ = std::move(loaded.choices);
      loaded_ = true;
    }
    return settings::find_remembered(choices_, type_name, channel_count, listed);
  }

  // A failure to write costs only the memory, never the match.
  void remember(const std::string& type_name, std::optional<std::int64_t> channel_count,
                const FixtureTypeEntry& entry) {
    // choices_ stays as it was loaded: a run decides each type name once, so a new answer is
    // needed only by later runs, which read the file again.
    if (!file_) return;
    try {
      const std::string notice = settings::remember_type_choice(
          *file_, settings::make_type_choice(type_name, channel_count, entry));
      if (!notice.empty()) host_.print(notice);
    } catch (const std::exception& e) {
      host_.print(std::string("選択した対応を記憶できませんでした: ") + e.what());
    }
  }

 private:
  RunHost& host_;
  std::optional<std::filesystem::path> file_;
  bool loaded_ = false;
  std::vector<settings::TypeChoice> choices_;
};

// No entry means the type stays unresolved. remembered is set only when the entry came from the
// stored choices, and the result table words such a match differently.
struct Decision {
  std::optional<FixtureTypeEntry> entry;
  bool remembered = false;
};

// Logs the outcome for one type name and gives the entry it resolves to, if any.
Decision decide(RunHost& host, ChoiceMemory& memory, const std::string& excel_name,
                const std::vector<std::optional<std::int64_t>>& counts,
                const patch::FixtureTypeMatcher& matcher) {
  const patch::MatchOutcome outcome = matcher.match(excel_name, counts);
  const std::string name = "'" + excel_name + "'";
  const std::string score = std::to_string(outcome.best_score);
  // Every kind except Question returns from inside the switch and must come with an entry, which
  // is dereferenced without a test. Only Question goes on to the memory and the dialog.
  switch (outcome.kind) {
    case patch::MatchKind::Exact: {
      const FixtureTypeEntry& e = *outcome.entry;
      host.print(name + " -> 名称完全一致 [No." + std::to_string(e.No) + " " + e.LongName + "]");
      return {e};
    }
    case patch::MatchKind::SimilarWithChannel: {
      const FixtureTypeEntry& e = *outcome.entry;
      host.print(name + " -> 名称類似(score=" + score + ")+ch数一致 [No." + std::to_string(e.No) +
                 " " + e.LongName + " / " + e.DMXFootprint + "ch]");
      return {e};
    }
    case patch::MatchKind::Similar: {
      const FixtureTypeEntry& e = *outcome.entry;
      host.print(name + " -> 名称類似(score=" + score + ") [No." + std::to_string(e.No) + " " +
                 e.LongName + "]");
      return {e};
    }
    case patch::MatchKind::Question:
      break;
  }
  // The counts of all records of the type are reduced to one value, used both to look a choice up
  // and to store it, so that the next load with the same counts asks the memory for the same pair.
  const std::optional<std::int64_t> channel_count = patch::type_channel_count(counts);
  if (auto e = memory.recall(excel_name, channel_count, matcher.entries())) {
    host.print("記憶した対応を使用: " + name + " -> No." + std::to_string(e->No) + " " +
               e->LongName + " / " + e->Mode);
    return {std::move(e), true};
  }
  const patch::TypeQuestion& question = outcome.question;
  const std::optional<std::size_t> chosen =
      host.ask_choice(question.dialog_title, question.options);
  std::optional<std::string> answer;
  // A dismissed dialog or a position past the end leaves answer empty. With three options,
  // position 2 gives the last text and position 3 gives none.
  if (chosen && *chosen < question.options.size()) answer = question.options[*chosen];
  std::optional<FixtureTypeEntry> entry = patch::map_answer(question, answer);
  if (entry) {
    host.print(name + " -> 選択 [" + *answer + "]");
    // Only an answer that led to an entry is stored; a skipped type is not remembered as skipped.
    memory.remember(excel_name, channel_count, *entry);
  } else {
    host.print(name + " はスキップされました。");
  }
  return {entry};
}

}  // namespace

MatchStepResult match_step(RunHost& host, const FieldSnapshot& snapshot) {
  WorkingData& data = host.working_data();
  MatchStepResult result;
  // Cleared before the console is contacted, so that a failed connection cannot leave the matches
  // of an earlier run beside the newly loaded records.
  data.set_type_matches({});
  result.failure = caught_failure(host, kRunFailed, [&] {
    host.print("\nMA2に接続してFixture Type一覧を取得しています...");
    const std::int64_t port = read_port(snapshot.port);
    std::vector<FixtureTypeEntry> ma_fixture_types = console::fetch_ma_fixturetypes(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    host.print("MA2から " + std::to_string(ma_fixture_types.size()) +
               " 件のFixture Typeを取得しました。");

    // std::map orders its UTF-8 keys byte by byte, which is code-point order.
    std::map<std::string, std::vector<std::optional<std::int64_t>>> type_channel_counts;
    // One element per record, repeats and unknown counts included: three fixtures of a type with
    // 16, 16 and no count give a list of three.
    for (const auto& record : data.records()) {
      type_channel_counts[record.type_name].push_back(record.channel_count);
    }

    const patch::FixtureTypeMatcher matcher(std::move(ma_fixture_types));
    console::TypeMatches matches;
    std::vector<std::string> unresolved;
    ChoiceMemory memory(host, host.type_choices_file());
    for (const auto& [excel_name, counts] : type_channel_counts) {
      Decision decision = decide(host, memory, excel_name, counts, matcher);
      if (decision.entry) {
        // Kept as matched, so that the check can show the type; the import then refuses it.
        if (patch::footprint_above_universe(*decision.entry)) {
          host.print(patch::footprint_above_universe_text(excel_name, *decision.entry));
        }
        matches.emplace(excel_name, std::move(*decision.entry));
        if (decision.remembered) result.remembered.insert(excel_name);
      } else {
        unresolved.push_back(excel_name);
      }
    }

    // Reached only when every type has been decided. If a question or the fetch throws before
    // this, the matches stay empty and no record is dropped.
    data.set_type_matches_and_drop_types(
        std::move(matches), std::set<std::string>(unresolved.begin(), unresolved.end()));
    if (!unresolved.empty())
      host.print("\n未解決のためXMLから除外: " + text::list_text(unresolved));
    host.print("\n照合が完了しました。");
  });
  // The failure may have come after some names were already marked as remembered; without matches
  // those marks would have nothing to refer to.
  if (result.failure) result.remembered.clear();
  return result;
}

}  // namespace plexaro::runs::detail
