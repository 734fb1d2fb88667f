/*
 * Wraps a print function in a Command: the returned run function checks for one argument, reads
 * that file whole and passes its content on, so each caller supplies only texts and formatting.
 */
#include "cli/file_command.h"

#include <ostream>
#include <utility>
#include <vector>

#include "cli/json_io.h"

namespace plexaro::cli {

Command file_command(const std::string& summary, const std::string& about,
                     std::function<void(const std::string& content, std::ostream& out)> print) {
  std::string help = about +
                     "\n"
                     "Exit status: 0 on success (also when no line counts), 1 when FILE cannot be "
                     "read, 2 for a\n"
                     "usage error.\n";
  // Captures a copy of help, because the original is moved into the Command below.
  auto run = [help, print = std::move(print)](const std::vector<std::string>& args, std::istream&,
                                              std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
      err << help;
      return 2;
    }
    print(read_file(args[0]), out);
    return 0;
  };
  return Command{summary, std::move(help), std::move(run)};
}

}  // namespace plexaro::cli
