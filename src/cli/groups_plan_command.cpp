// plexaro-tool groups-plan: the groups that would be stored, with numbers and command lines.
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "patch/patch.h"
#include "text/text.h"

namespace plexaro::cli {
namespace {

// Cuts the list at its commas, so "3,5" gives {3, 5}. Blank pieces are skipped, which lets "3,,5"
// and a trailing comma through, and a number given twice is kept once. A piece that is not blank
// must parse as a whole number or the call throws.
std::set<std::int64_t> parse_used(const std::string& list) {
  std::set<std::int64_t> used;
  std::size_t start = 0;
  while (start <= list.size()) {
    // With no further comma, find gives npos; the clamp to the list's length makes the rest the
    // last piece and lets start step past the end, which stops the loop.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view piece(list.data() + start, comma - start);
    if (!text::is_blank(piece)) {
      const auto number = text::parse_whole_number(piece);
      if (!number) throw std::runtime_error("--used: '" + std::string(piece) + "' is no number");
      used.insert(*number);
    }
    start = comma + 1;
  }
  return used;
}

int run(const std::vector<std::string>& args, std::istream& /*in*/, std::ostream& out,
        std::ostream& err) {
  std::string records_path;
  std::set<std::int64_t> used;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--records" && i + 1 < args.size()) {
      records_path = args[++i];
    } else if (args[i] == "--used" && i + 1 < args.size()) {
      try {
        // A later --used replaces the set from an earlier one; the two are not merged.
        used = parse_used(args[++i]);
      } catch (const std::exception& error) {
        err << "groups-plan: " << error.what() << '\n';
        return 2;
      }
    } else {
      err << "groups-plan: unexpected argument '" << args[i] << "'\n";
      return 2;
    }
  }
  if (records_path.empty()) {
    err << "groups-plan: --records FILE is required\n";
    return 2;
  }
  // Failures from here on are not caught in this function; they reach main, which ends with status
  // 1 rather than the 2 of a usage error.
  std::istringstream records_text(read_file(records_path));
  patch::GroupNumberAllocator numbers(std::move(used));
  for (const auto& group : patch::plan_groups(read_records(records_text))) {
    // Taken once per group, in plan order: the same number has to appear in the "number" field and
    // in the store command.
    const std::int64_t number = numbers.allocate();
    Json line;
    line["name"] = group.name;
    line["fixture_ids"] = group.fixture_ids;
    line["number"] = number;
    line["select"] = patch::build_fixture_selection_command(group.fixture_ids);
    line["store"] = patch::build_store_command(number, group.name);
    out << dump_line(line) << '\n';
  }
  return 0;
}

const CommandRegistrar registrar(
    "groups-plan",
    Command{
        "plan the console groups for records, with numbers and command lines",
        "usage: plexaro-tool groups-plan --records FILE [--used N,N,...]\n"
        "  --records: JSON lines, one AddressRecord per line (as plexaro-tool read prints).\n"
        "  --used: group numbers the console already uses.\n"
        "  Prints one JSON object per planned group, in creation order: \"name\",\n"
        "  \"fixture_ids\", the allocated \"number\", and the \"select\" and \"store\" lines.\n",
        run});

}  // namespace
}  // namespace plexaro::cli
