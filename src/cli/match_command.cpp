// plexaro-tool match: the automatic matching of workbook type names against a saved console
// fixture-type listing, one JSON line in and one out per type.
#include <istream>
#include <ostream>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "console/console.h"
#include "patch/patch.h"
#include "settings/type_choices.h"

namespace plexaro::cli {
namespace {

// There is no default case, so a compiler that checks enum switches can point out a kind added
// later. The return after the switch covers a value outside the enumerators.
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

// A missing or null "channel_counts" gives an empty list, while a null inside the list keeps its
// place as an empty optional: [16, null] becomes two elements, 16 and none. Anything but a list,
// and any element that is neither null nor an integer, throws; 16.0 counts as a float and is
// refused too.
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

// The fields depend on the kind: "best_score" only for the two similar outcomes, the dialog fields
// only for a question, and "No" whenever the matcher chose an entry.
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
    // Starts as an explicit array so that a question without candidates prints [] and not null.
    Json candidates = Json::array();
    for (const auto& candidate : outcome.question.candidates) candidates.push_back(candidate.No);
    result["candidates"] = std::move(candidates);
  }
  return result;
}

// A type question that the remembered choices answer, as the match step would take it.
std::optional<Json> remembered_json(const std::vector<settings::TypeChoice>& choices,
                                    const patch::FixtureTypeMatcher& matcher,
                                    const std::string& type_name,
                                    const std::vector<std::optional<std::int64_t>>& counts) {
  // The choice is looked up among the entries of the listing the matcher was built from, so a
  // remembered type counts only if this listing leads to it.
  const auto entry = settings::find_remembered(
      choices, type_name, patch::type_channel_count(counts), matcher.entries());
  if (!entry) return std::nullopt;
  Json result;
  result["outcome"] = "remembered";
  result["No"] = entry->No;
  return result;
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  std::string listing_path;
  std::optional<std::string> choices_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--listing" && i + 1 < args.size()) {
      listing_path = args[++i];
    } else if (args[i] == "--choices" && i + 1 < args.size()) {
      choices_path = args[++i];
    } else {
      err << "match: unexpected argument '" << args[i] << "'\n";
      return 2;
    }
  }
  if (listing_path.empty()) {
    err << "match: --listing FILE is required\n";
    return 2;
  }
  // Built once and used for every input line. A listing that cannot be read throws past this
  // function to main, so no input line is answered.
  const patch::FixtureTypeMatcher matcher(console::parse_fixturetype_text(read_file(listing_path)));
  std::vector<settings::TypeChoice> choices;
  // Without --choices the list stays empty. A failure here is caught on the spot so that the
  // message can name the choices file.
  if (choices_path) {
    try {
      choices = settings::parse_type_choices(read_file(*choices_path));
    } catch (const std::exception& error) {
      err << "match: " << *choices_path << ": " << error.what() << '\n';
      return 1;
    }
  }
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    // Counted before the blank-line test, so the number in an error message is the line's place in
    // the input, blank lines included.
    ++number;
    // The carriage return is in the set because getline leaves it on lines that end in CR LF; a
    // line holding only that is blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      const Json request = Json::parse(line);
      const auto type_name = request.at("type_name").get<std::string>();
      const auto counts = channel_counts(request);
      const patch::MatchOutcome outcome = matcher.match(type_name, counts);
      std::optional<Json> remembered;
      // Choices are asked only when the matcher ends in a question; they do not override an exact
      // or similar match.
      if (outcome.kind == patch::MatchKind::Question) {
        remembered = remembered_json(choices, matcher, type_name, counts);
      }
      out << dump_line(remembered ? *remembered : outcome_json(outcome)) << '\n';
    } catch (const std::exception& error) {
      // The first bad line ends the run. Results of the lines before it have already been written
      // to the output, so a caller must look at the status as well.
      err << "match: line " << number << ": " << error.what() << '\n';
      return 1;
    }
  }
  return 0;
}

const CommandRegistrar registrar(
    "match",
    Command{"match workbook type names against a saved List FixtureType reply",
            "usage: plexaro-tool match --listing FILE [--choices CHOICES]\n"
            "  FILE holds a saved reply of the console's \"List FixtureType\".\n"
            "  CHOICES is a type_choices.json: a type question that it answers (exactly one\n"
            "  listed type with the remembered LongName, Mode and Manufacturer) gives the\n"
            "  outcome \"remembered\" with that type's \"No\" instead of the question.\n"
            "  Standard input: one JSON object per line, {\"type_name\": ..., \"channel_counts\":\n"
            "  [16, null, ...]}. Standard output: one JSON object per input line, in order, with\n"
            "  \"outcome\" (exact, similar_channel, similar, question), the chosen \"No\",\n"
            "  \"best_score\" for the similar outcomes, and for a question its \"dialog_title\",\n"
            "  \"options\" and the \"No\" of each of its \"candidates\".\n",
            run});

}  // namespace
}  // namespace plexaro::cli
