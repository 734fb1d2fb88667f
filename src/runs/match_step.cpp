#include "runs/match_step.h"

#include <map>
#include <set>
#include <vector>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/run_guard.h"
#include "runs/runs.h"
#include "text/text.h"

namespace plexaro::runs::detail {

namespace {

using console::FixtureTypeEntry;

// Logs the outcome for one type name and gives the entry it resolves to, if any.
std::optional<FixtureTypeEntry> decide(RunHost& host, const std::string& excel_name,
                                       const patch::MatchOutcome& outcome) {
  const std::string name = "'" + excel_name + "'";
  const std::string score = std::to_string(outcome.best_score);
  switch (outcome.kind) {
    case patch::MatchKind::Exact: {
      const FixtureTypeEntry& e = *outcome.entry;
      host.print(name + " -> 名称完全一致 [No." + std::to_string(e.No) + " " + e.LongName + "]");
      return e;
    }
    case patch::MatchKind::SimilarWithChannel: {
      const FixtureTypeEntry& e = *outcome.entry;
      host.print(name + " -> 名称類似(score=" + score + ")+ch数一致 [No." + std::to_string(e.No) +
                 " " + e.LongName + " / " + e.DMXFootprint + "ch]");
      return e;
    }
    case patch::MatchKind::Similar: {
      const FixtureTypeEntry& e = *outcome.entry;
      host.print(name + " -> 名称類似(score=" + score + ") [No." + std::to_string(e.No) + " " +
                 e.LongName + "]");
      return e;
    }
    case patch::MatchKind::Question:
      break;
  }
  const patch::TypeQuestion& question = outcome.question;
  const std::optional<std::size_t> chosen =
      host.ask_choice(question.dialog_title, question.options);
  std::optional<std::string> answer;
  if (chosen && *chosen < question.options.size()) answer = question.options[*chosen];
  std::optional<FixtureTypeEntry> entry = patch::map_answer(question, answer);
  if (entry) {
    host.print(name + " -> 選択 [" + *answer + "]");
  } else {
    host.print(name + " はスキップされました。");
  }
  return entry;
}

}  // namespace

std::optional<std::string> match_step(RunHost& host, const FieldSnapshot& snapshot) {
  WorkingData& data = host.working_data();
  data.set_type_matches({});
  try {
    host.print("\nMA2に接続してFixture Type一覧を取得しています...");
    const std::int64_t port = read_port(snapshot.port);
    std::vector<FixtureTypeEntry> ma_fixture_types = console::fetch_ma_fixturetypes(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    host.print("MA2から " + std::to_string(ma_fixture_types.size()) +
               " 件のFixture Typeを取得しました。");

    // std::map orders its UTF-8 keys byte by byte, which is code-point order.
    std::map<std::string, std::vector<std::optional<std::int64_t>>> type_channel_counts;
    for (const auto& record : data.records()) {
      type_channel_counts[record.type_name].push_back(record.channel_count);
    }

    const patch::FixtureTypeMatcher matcher(std::move(ma_fixture_types));
    console::TypeMatches matches;
    std::vector<std::string> unresolved;
    for (const auto& [excel_name, counts] : type_channel_counts) {
      if (auto entry = decide(host, excel_name, matcher.match(excel_name, counts))) {
        matches.emplace(excel_name, *entry);
      } else {
        unresolved.push_back(excel_name);
      }
    }

    data.set_type_matches_and_drop_types(std::move(matches),
                                         std::set<std::string>(unresolved.begin(), unresolved.end()));
    if (!unresolved.empty()) host.print("\n未解決のためXMLから除外: " + text::list_text(unresolved));
    host.print("\n照合が完了しました。");
    return std::nullopt;
  } catch (const console::MA2ConnectionError& e) {
    host.print(std::string("\n⚠ ") + e.what());
    return "⚠ 接続エラー";
  } catch (const std::exception& e) {
    host.print(error_line(e));
    return "⚠ エラー発生";
  }
}

}  // namespace plexaro::runs::detail
