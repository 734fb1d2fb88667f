// plexaro-tool groups: the group numbers that a saved reply of the console's "List Group"
// shows as used, read the way the group creation run reads them.
#include <ostream>
#include <string>

#include "cli/file_command.h"
#include "console/console.h"

namespace plexaro::cli {
namespace {

const char* const kAbout =
    "usage: plexaro-tool groups FILE\n"
    "\n"
    "Reads FILE, a saved reply of the console command \"List Group\" (UTF-8), and prints the\n"
    "used group numbers in ascending order, one per line. A line counts when it starts with\n"
    "the word Group and two numbers, the second followed by white space or the end of the line\n"
    "(a group without a name); the second number is the group number. A reply with neither a\n"
    "title line, a group line nor \"WARNING, NO OBJECTS FOUND FOR LIST\" is no listing.\n";

const CommandRegistrar registrar(
    "groups", file_command("list the used group numbers of a saved \"List Group\" reply", kAbout,
                           [](const std::string& content, std::ostream& out) {
                             const auto groups = console::parse_group_listing(content);
                             if (!groups) return false;
                             for (const auto& [number, name] : *groups) out << number << "\n";
                             return true;
                           }));

}  // namespace
}  // namespace plexaro::cli
