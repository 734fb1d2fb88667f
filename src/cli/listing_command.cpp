// plexaro-tool listing: parses a saved reply of the console's "List FixtureType" the way the
// match step does and prints the fixture types it finds.
#include <ostream>
#include <string>

#include "cli/file_command.h"
#include "cli/json_io.h"
#include "console/console.h"

namespace plexaro::cli {
namespace {

const char* const kAbout =
    "usage: plexaro-tool listing FILE\n"
    "\n"
    "Reads FILE, a saved reply of the console command \"List FixtureType\" (UTF-8; invalid\n"
    "bytes read as U+FFFD), and prints one JSON object per fixture type and line, in listing\n"
    "order, with the fields No (a number), LongName, ShortName, Manufacturer, DMXFootprint and\n"
    "Mode. Lines that are no fixture-type line are skipped; a reply with neither a title line,\n"
    "a fixture-type line nor the console's \"WARNING, NO OBJECTS FOUND FOR LIST\" is no listing.\n"
    "Terminal control sequences are\n"
    "taken out first; after a title line that holds LongName and DMXFootprint, each line is\n"
    "cut at the columns of the titles, so a blank cell stays blank.\n";

const CommandRegistrar registrar(
    "listing", file_command("parse a saved \"List FixtureType\" reply into JSON lines", kAbout,
                            [](const std::string& content, std::ostream& out) {
                              // An empty optional means the content is no listing, and false
                              // passes that on to file_command. A listing without fixture types is
                              // a different case: the optional holds an empty list, the loop
                              // writes nothing and the result is still true.
                              const auto entries = console::read_fixturetype_listing(content);
                              if (!entries) return false;
                              for (const auto& entry : *entries) {
                                // Json is an ordered_json, so the fields come out in the order
                                // entry_to_json inserts them, not sorted by name. dump_line adds
                                // no line end, hence the explicit line feed after each entry.
                                out << dump_line(entry_to_json(entry)) << "\n";
                              }
                              return true;
                            }));

}  // namespace
}  // namespace plexaro::cli
