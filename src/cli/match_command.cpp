// plexaro-tool match: the automatic matching of workbook type names against a saved console
// fixture-type listing, one JSON line in and one out per type.
#include <istream>
#include <ostream>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "console/console.h"
#include "patch/patch.h"

namespace plexaro::cli {
namespace {

const char* outcome_name(patch::MatchKind kind) {
  switch (kind) {
    case patch::MatchKind::Exact:
      return "exact";
    case patch::MatchKind::SimilarWithChannel:
      return "similar_channel";
    case patch::MatchKind::Similar:
      return "similar";
    case patch::MatchKind::Question:
      return "question";
  }
  return "question";
}

std::vector<std::optional<std::int64_t>> channel_counts(const Json& request) {
  const auto found = request.find("channel_counts");
  if (found == request.end() || found->is_null()) return {};
  if (!found->is_array()) throw std::runtime_error("'channel_counts' must be a list");
  std::vector<std::optional<std::int64_t>> counts;
  for (const auto& count : *found) {
    if (count.is_null()) {
      counts.emplace_back();
    } else if (count.is_number_integer()) {
      counts.emplace_back(count.get<std::int64_t>());
    } else {
      throw std::runtime_error("'channel_counts' holds whole numbers or nulls only");
    }
  }
  return counts;
}

Json outcome_json(const patch::MatchOutcome& outcome) {
  Json result;
  result["outcome"] = outcome_name(outcome.kind);
  if (outcome.entry) result["No"] = outcome.entry->No;
  if (outcome.kind == patch::MatchKind::Similar ||
      outcome.kind == patch::MatchKind::SimilarWithChannel) {
    result["best_score"] = outcome.best_score;
  }
  if (outcome.kind == patch::MatchKind::Question) {
    result["dialog_title"] = outcome.question.dialog_title;
    result["options"] = outcome.question.options;
    Json candidates = Json::array();
    for (const auto& candidate : outcome.question.candidates) candidates.push_back(candidate.No);
    result["candidates"] = std::move(candidates);
  }
  return result;
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  std::string listing_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--listing" && i + 1 < args.size()) {
      listing_path = args[++i];
    } else {
      err << "match: unexpected argument '" << args[i] << "'\n";
      return 2;
    }
  }
  if (listing_path.empty()) {
    err << "match: --listing FILE is required\n";
    return 2;
  }
  const patch::FixtureTypeMatcher matcher(console::parse_fixturetype_text(read_file(listing_path)));
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      const Json request = Json::parse(line);
      const auto type_name = request.at("type_name").get<std::string>();
      out << dump_line(outcome_json(matcher.match(type_name, channel_counts(request)))) << '\n';
    } catch (const std::exception& error) {
      err << "match: line " << number << ": " << error.what() << '\n';
      return 1;
    }
  }
  return 0;
}

const CommandRegistrar registrar(
    "match",
    Command{"match workbook type names against a saved List FixtureType reply",
            "usage: plexaro-tool match --listing FILE\n"
            "  FILE holds a saved reply of the console's \"List FixtureType\".\n"
            "  Standard input: one JSON object per line, {\"type_name\": ..., \"channel_counts\":\n"
            "  [16, null, ...]}. Standard output: one JSON object per input line, in order, with\n"
            "  \"outcome\" (exact, similar_channel, similar, question), the chosen \"No\",\n"
            "  \"best_score\" for the similar outcomes, and for a question its \"dialog_title\",\n"
            "  \"options\" and the \"No\" of each of its \"candidates\".\n",
            run});

}  // namespace
}  // namespace plexaro::cli
