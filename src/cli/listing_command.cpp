// plexaro-tool listing: parses a saved reply of the console's "List FixtureType" the way the
// match step does and prints the fixture types it finds.
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "console/console.h"

namespace plexaro::cli {
namespace {

const char* const kHelp =
    "usage: plexaro-tool listing FILE\n"
    "\n"
    "Reads FILE, a saved reply of the console command \"List FixtureType\" (UTF-8; invalid\n"
    "bytes read as U+FFFD), and prints one JSON object per fixture type and line, in listing\n"
    "order, with the fields No (a number), LongName, ShortName, Manufacturer, DMXFootprint and\n"
    "Mode. Lines that are no fixture-type line are skipped.\n"
    "\n"
    "Exit status: 0 on success (also when no line counts), 1 when FILE cannot be read, 2 for a\n"
    "usage error.\n";

int run(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << kHelp;
    return 2;
  }
  for (const auto& entry : console::parse_fixturetype_text(read_file(args[0]))) {
    out << dump_line(entry_to_json(entry)) << "\n";
  }
  return 0;
}

const CommandRegistrar registrar("listing",
                                 {"parse a saved \"List FixtureType\" reply into JSON lines", kHelp,
                                  run});

}  // namespace
}  // namespace plexaro::cli
