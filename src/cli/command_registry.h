// plexaro-tool is one executable with one subcommand per job. Each subcommand lives in a file
// of its own and registers itself here, so adding one touches no other file.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace plexaro::cli {

struct Command {
  std::string summary;  // one line for the overview
  std::string help;     // the full text of "plexaro-tool NAME --help"
  // Arguments after the subcommand name; returns the exit status.
  std::function<int(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err)>
      run;
};

std::map<std::string, Command>& commands();

struct CommandRegistrar {
  CommandRegistrar(const std::string& name, Command command) {
    commands().emplace(name, std::move(command));
  }
};

}  // namespace plexaro::cli
