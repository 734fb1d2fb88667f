// The simulator's command line: where it listens, what it knows, and how it misbehaves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plexaro::console_sim {

// Where a close or reset fault strikes: the greeting, the login reply, or the reply to the
// first command line of a connection that starts with a prefix (ASCII case ignored).
struct FaultPlace {
  enum class Kind { Greeting, Login, Command };
  Kind kind = Kind::Command;
  std::string prefix;
};

struct Faults {
  bool silent = false;
  double late_seconds = 0.0;
  std::string late_prefix;  // empty: every reply is late, the greeting included
  int split_pieces = 0;     // 0 or 1: no split
  double split_gap = 0.0;
  bool split_utf8 = false;
  bool telnet = false;
  std::optional<FaultPlace> close_mid_reply;
  std::optional<FaultPlace> reset;
  bool refuse_login = false;
  std::optional<std::string> flood_prefix;
  std::size_t flood_bytes = 0;
  bool import_error = false;
  bool import_patches_nothing = false;  // Import answers as if it worked and patches nothing
  bool store_refused = false;
};

struct InitialGroup {
  int number = 0;
  std::string name;
};

// How listings look: the console's own table (a title line, every value at the column of its
// title, blank cells left blank), or the simulator's earlier layout (no title line, values two or
// more blanks apart), kept for tests of listings read without a title line.
enum class ListingLayout { Console, TwoBlank };

struct Options {
  unsigned short port = 0;
  std::filesystem::path library;
  std::filesystem::path drive;
  std::filesystem::path log;  // empty: no log
  double time_scale = 1.0;
  std::string user = "administrator";
  std::string password = "admin";
  bool stop_on_stdin_eof = false;
  bool help = false;  // --help or -h: the usage on standard output, and nothing else
  std::vector<InitialGroup> groups;
  std::filesystem::path patch;  // a patch file the console holds from the start; empty: none
  ListingLayout layout = ListingLayout::Console;
  // The console ends every reply with its prompt; false (--prompt none): a console that prints
  // none, whose replies end after their last line.
  bool prompt = true;
  Faults faults;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options parse_options(const std::vector<std::string>& args);
void apply_fault(Faults& faults, const std::string& fault_text);

std::string usage_text();

// ASCII-only helpers: command words are ASCII, user text is never case-mapped here.
std::string ascii_lower(std::string_view s);
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix);
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace plexaro::console_sim
