// A subcommand that reads one saved console reply: exactly one FILE argument (otherwise the
// help on the error stream and status 2), the file's bytes unchanged, and the exit-status
// paragraph every such command's help ends with.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "cli/command_registry.h"

namespace plexaro::cli {

// `about` is the help up to its exit-status paragraph; `print` writes the output for the
// file's content and returns false where it is no listing, which gives status 1 with
// "コンソールの一覧を読み取れませんでした" on the error stream. A FILE that cannot be read throws
// as read_file does (status 1 from main).
Command file_command(const std::string& summary, const std::string& about,
                     std::function<bool(const std::string& content, std::ostream& out)> print);

}  // namespace plexaro::cli
