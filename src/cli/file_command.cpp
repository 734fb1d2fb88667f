/*
 * Builds a complete command from a help text and a print function, adding the argument check, the
 * file reading and the exit statuses around them.
 */
#include "cli/file_command.h"

#include <ostream>
#include <utility>
#include <vector>

#include "cli/json_io.h"
#include "console/console.h"

namespace plexaro::cli {

Command file_command(const std::string& summary, const std::string& about,
                     std::function<bool(const std::string& content, std::ostream& out)> print) {
  std::string help =
      about +
      "\n"
      "Exit status: 0 on success (also for a listing of nothing), 1 when FILE cannot "
      "be read or\n"
      "is no listing, 2 for a usage error.\n";
  // help is copied into the closure here, before the move below empties the local string; both the
  // command and its run function need the text.
  auto run = [help, print = std::move(print)](const std::vector<std::string>& args, std::istream&,
                                              std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
      err << help;
      return 2;
    }
    if (print(read_file(args[0]), out)) return 0;
    err << console::kListingUnreadableMessage << '\n';
    return 1;
  };
  return Command{summary, std::move(help), std::move(run)};
}

}  // namespace plexaro::cli
