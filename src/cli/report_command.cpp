// plexaro-tool report: the patch as a workbook for the crew, the sheets that "パッチ表を保存"
// in the check window writes.
#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "cli/saved_replies.h"
#include "patch/preflight.h"
#include "patch/report/patch_tables.h"
#include "platform/platform.h"

namespace plexaro::cli {
namespace {

const char* const kHelp =
    "usage: plexaro-tool report --records FILE --matches FILE\n"
    "                           [--console-listing REPLY [--console-types REPLY]] --out FILE.xlsx\n"
    "\n"
    "Writes the patch as one workbook, a sheet each:\n"
    "  パッチ      one row per fixture in the records' order: Fixture ID, name, the workbook's\n"
    "              type and channel count, the console type (No, LongName, Mode, DMXFootprint;\n"
    "              LongName 未照合 where the type has none), universe, address, first and last\n"
    "              channel as 1.017, position, and the findings of the check that name it\n"
    "  ユニバース  per universe: fixtures, used and free channels, the largest free run, shared\n"
    "              channels (and the console's own fixtures with --console-listing)\n"
    "  所見        the findings of the check, as plexaro-tool check finds them\n"
    "  グループ    the groups \"Group自動作成\" would store, numbered as groups-plan numbers them\n"
    "The file is replaced in one step: a failed write leaves an existing file as it was.\n"
    "\n"
    "  --records  JSON lines, one AddressRecord per line (as plexaro-tool read prints)\n"
    "  --matches  one JSON object from type name to its console fixture type\n"
    "  --console-listing, --console-types  saved replies of \"List Fixture\" and\n"
    "             \"List FixtureType\", as for plexaro-tool check\n"
    "  --out      the workbook to write\n"
    "\n"
    "Prints {\"out\": FILE, \"sheets\": [{\"name\": ..., \"rows\": N}, ...]} (rows below the "
    "header).\n"
    "Exit status: 0 when the workbook is written, 2 for a usage error or input that cannot be\n"
    "read, 3 when the workbook cannot be written.\n";

// Works in stages, each with its own exit status: arguments and input files end in 2, writing the
// workbook in 3. The JSON summary is printed last, so its presence means that the write returned
// without an exception.
int run(const std::vector<std::string>& args, std::istream& /*in*/, std::ostream& out,
        std::ostream& err) {
  std::string records_path;
  std::string matches_path;
  std::string listing_path;
  std::string types_path;
  std::string out_path;
  // An option that stands last without its value fails the i + 1 test and ends up in the
  // unexpected-argument branch. A repeated option keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--records" && i + 1 < args.size()) {
      records_path = args[++i];
    } else if (args[i] == "--matches" && i + 1 < args.size()) {
      matches_path = args[++i];
    } else if (args[i] == "--console-listing" && i + 1 < args.size()) {
      listing_path = args[++i];
    } else if (args[i] == "--console-types" && i + 1 < args.size()) {
      types_path = args[++i];
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out_path = args[++i];
    } else {
      err << "report: unexpected argument '" << args[i] << "'\n" << kHelp;
      return 2;
    }
  }
  // Holds pointers to the paths to avoid copying them. The order here decides which missing option
  // is named first, and an empty string given as a value counts as missing.
  for (const auto& [value, option] :
       {std::pair{&records_path, "--records FILE"}, std::pair{&matches_path, "--matches FILE"},
        std::pair{&out_path, "--out FILE.xlsx"}}) {
    if (value->empty()) {
      err << "report: " << option << " is required\n" << kHelp;
      return 2;
    }
  }
  // The types reply is read only together with the fixture listing; alone it would be ignored
  // without a word, so the combination is refused.
  if (!types_path.empty() && listing_path.empty()) {
    err << "report: --console-types needs --console-listing\n" << kHelp;
    return 2;
  }
  std::vector<addresslist::AddressRecord> records;
  console::TypeMatches matches;
  // Filled only when --console-listing is given, and later decides which form of the check runs.
  std::optional<patch::ConsolePatch> console_patch;
  try {
    std::istringstream records_text(read_file(records_path));
    records = read_records(records_text);
    matches = type_matches_from_json(Json::parse(read_file(matches_path)));
    if (!listing_path.empty()) {
      // Stays empty without --console-types, which tells console_patch_from_replies that there are
      // no types, as opposed to a reply with empty text. The callee gets string views, so this
      // string and the listing's temporary must live until the call returns; both do.
      std::optional<std::string> types;
      if (!types_path.empty()) types = read_file(types_path);
      console_patch = console_patch_from_replies(read_file(listing_path), types);
    }
  } catch (const std::exception& error) {
    err << "report: " << error.what() << '\n';
    return 2;
  }

  // The console's fixtures take part only when a listing was read; otherwise the records are
  // checked by themselves.
  const auto report = console_patch ? patch::check_patch(records, matches, {}, *console_patch)
                                    : patch::check_patch(records, matches, {});
  // The same tables go into the workbook and into the printed summary, so the sheet names and row
  // counts come from one source.
  const auto tables = patch::patch_tables(records, matches, report);
  // A separate try block, because a failed write must give 3 while unreadable input gives 2.
  try {
    patch::write_patch_workbook(platform::path_from_utf8(out_path), tables);
  } catch (const std::exception& error) {
    err << "report: " << error.what() << '\n';
    return 3;
  }
  Json sheets = Json::array();
  for (const auto& table : tables) {
    // Each inner pair starts with a string, so the JSON library builds an object here and not an
    // array of arrays.
    sheets.push_back(Json{{"name", table.name}, {"rows", table.rows.size()}});
  }
  out << dump_line(Json{{"out", out_path}, {"sheets", std::move(sheets)}}) << '\n';
  return 0;
}

const CommandRegistrar registrar(
    "report",
    Command{"write the patch as a workbook: patch, universes, findings, groups", kHelp, run});

}  // namespace
}  // namespace plexaro::cli
