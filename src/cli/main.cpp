/*
 * Prepares the standard streams, turns the arguments into UTF-8 and hands everything after the
 * command name to the matching entry of the command table. The stream setup comes first, before
 * anything is written. The command's result becomes the exit status, and an exception that leaves
 * it becomes status 1 with its text on standard error.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "platform/platform.h"
#include "text/text.h"

namespace {

void print_overview(std::ostream& out) {
  out << "usage: plexaro-tool COMMAND [ARGS...]\n"
         "       plexaro-tool COMMAND --help\n"
         "Every command ends its output lines with a line feed alone (LF), on Windows too.\n"
         "\ncommands:\n";
  for (const auto& [name, command] : plexaro::cli::commands()) {
    out << "  " << name << "  " << command.summary << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // One line-end rule for every command: what a command writes is what arrives.
  plexaro::platform::use_binary_standard_streams();
  plexaro::platform::write_console_streams_as_unicode();
  std::vector<std::string> args = plexaro::platform::utf8_arguments(argc, argv);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    // Help that was asked for is a result, on standard output with status 0; a missing command is
    // a usage error, on standard error with 2.
    print_overview(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  auto& table = plexaro::cli::commands();
  auto found = table.find(args[0]);
  if (found == table.end()) {
    std::cerr << "plexaro-tool: unknown command '" << args[0] << "'\n";
    print_overview(std::cerr);
    return 2;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // Looks at every argument, so --help wins even where it stands as the value of another option.
  for (const auto& arg : rest) {
    if (arg == "--help" || arg == "-h") {
      std::cout << found->second.help;
      return 0;
    }
  }
  try {
    return found->second.run(rest, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << plexaro::text::escape_control_characters(e.what(), true) << "\n";
    return 1;
  }
}
