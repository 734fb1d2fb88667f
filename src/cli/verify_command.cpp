// plexaro-tool verify: the check the import run makes after its import, on a saved reply of
// the console's "List Fixture": is every fixture of the patch file listed with its type and
// address?
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "console/console.h"
#include "patch/console_check.h"
#include "patch/patch.h"
#include "text/text.h"

namespace plexaro::cli {
namespace {

// The quoted output lines and the exit statuses are copies, not built from the code that produces
// them, so a change to run() or to the patch check's wording has to be repeated here.
constexpr const char* kHelp =
    "usage: plexaro-tool verify --records FILE --matches FILE --listing REPLY\n"
    "\n"
    "Compares the patch that records and matches make (as plexaro-tool patch writes it) with\n"
    "REPLY, a saved reply of the console command \"List Fixture\", fixture by fixture ID: a\n"
    "fixture is confirmed when it is listed with its matched type's No and at the file's\n"
    "address. Prints the import run's lines: \"コンソールで確認: {total} 台中 {ok} 台が一致\", a "
    "line\n"
    "for each of the first 20 fixtures not confirmed and \"ほか N 台\" for the rest; or, when "
    "REPLY\n"
    "holds no fixture table, \"コンソールの一覧を読み取れませんでした(確認なし)\".\n"
    "  --records: JSON lines, one AddressRecord per line (as plexaro-tool read prints).\n"
    "  --matches: one JSON object from type name to {No, LongName, ShortName, Manufacturer,\n"
    "  DMXFootprint, Mode}.\n"
    "\n"
    "Exit status: 0 when every fixture is confirmed, 1 when one is not or REPLY cannot be read\n"
    "as a fixture table (or a file cannot be read, or a record's type has no match), 2 for a\n"
    "usage error.\n";

// Works from the cheapest refusal to the comparison: arguments, files, patch build, listing,
// check. Just PatchBuildError is caught; an exception from reading or parsing a file leaves run()
// for its caller.
int run(const std::vector<std::string>& args, std::istream& /*in*/, std::ostream& out,
        std::ostream& err) {
  std::string records_path;
  std::string matches_path;
  std::string listing_path;
  // The inner ++i consumes an option's value: with "--records a.jsonl" at index 0, index 1 becomes
  // the path and the loop resumes at 2. An option in last place has no value and ends in the error
  // branch; a repeated option overwrites the earlier path.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--records" && has_value) {
      records_path = args[++i];
    } else if (args[i] == "--matches" && has_value) {
      matches_path = args[++i];
    } else if (args[i] == "--listing" && has_value) {
      listing_path = args[++i];
    } else {
      err << "verify: unexpected argument '" << args[i] << "'\n";
      return 2;
    }
  }
  // An empty value counts as a missing option, since the paths start out empty.
  if (records_path.empty() || matches_path.empty() || listing_path.empty()) {
    err << "verify: --records FILE, --matches FILE and --listing REPLY are required\n";
    return 2;
  }
  std::istringstream records_text(read_file(records_path));
  const auto records = read_records(records_text);
  const auto matches = type_matches_from_json(Json::parse(read_file(matches_path)));
  const std::string listing = read_file(listing_path);
  try {
    // Records that no patch file could hold are refused as plexaro-tool patch refuses them.
    patch::build_xml(records, matches);
  } catch (const patch::PatchBuildError& error) {
    err << text::escape_control_characters(error.what(), true) << '\n';
    return 1;
  }
  const auto listed = console::parse_fixture_listing(listing);
  // No value means that the reply is no fixture table. An empty list is a readable answer and goes
  // on to the check.
  if (!listed) {
    out << patch::kListingUnreadableLine << '\n';
    return 1;
  }
  const patch::ConsoleCheck check = patch::check_console_patch(records, matches, *listed);
  // Fixture names come from the workbook: their control characters are shown escaped.
  for (const auto& line : patch::patch_check_lines(check))
    out << text::escape_control_characters(line) << '\n';
  // Flushed before the stream is tested, so that output still in the buffer which cannot be
  // written gives status 1 even when every fixture is confirmed.
  out.flush();
  return check.confirmed() && out ? 0 : 1;
}

const CommandRegistrar registrar(
    "verify",
    Command{"check a saved \"List Fixture\" reply against the patch of records and matches", kHelp,
            run});

}  // namespace
}  // namespace plexaro::cli
