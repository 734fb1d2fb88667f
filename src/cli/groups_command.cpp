// plexaro-tool groups: the group numbers that a saved reply of the console's "List Group"
// shows as used, read the way the group creation run reads them.
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "console/console.h"

namespace plexaro::cli {
namespace {

const char* const kHelp =
    "usage: plexaro-tool groups FILE\n"
    "\n"
    "Reads FILE, a saved reply of the console command \"List Group\" (UTF-8), and prints the\n"
    "used group numbers in ascending order, one per line. A line counts when it starts with\n"
    "the word Group, two numbers and white space after the second one; the second number is\n"
    "the group number.\n"
    "\n"
    "Exit status: 0 on success (also when no line counts), 1 when FILE cannot be read, 2 for a\n"
    "usage error.\n";

int run(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << kHelp;
    return 2;
  }
  for (const auto number : console::parse_group_numbers(read_file(args[0]))) {
    out << number << "\n";
  }
  return 0;
}

const CommandRegistrar registrar("groups",
                                 {"list the used group numbers of a saved \"List Group\" reply",
                                  kHelp, run});

}  // namespace
}  // namespace plexaro::cli
