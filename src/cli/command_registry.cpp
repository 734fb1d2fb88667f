#include "cli/command_registry.h"

namespace plexaro::cli {

// A function-local table, so that it exists before the first registrar of any file runs.
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}

}  // namespace plexaro::cli
