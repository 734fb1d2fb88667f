// The command line of one connection: its login, its current folder and its selection, and
// the commands it understands. Keywords are matched ignoring ASCII case, as a console does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_state.h"

namespace plexaro::console_sim {

struct Reply {
  // The whole reply: echo, output, prompt; or, where shared_output is set, what comes before it
  // (the echo), with `after` (the line end and the prompt) following it.
  std::string text;
  std::shared_ptr<const std::string> shared_output;
  std::string after;
  bool is_login = false;
  std::optional<double> own_delay_seconds;  // console seconds; none: the usual short delay
};

class CommandLine {
 public:
  explicit CommandLine(SimState& state) : state_(state) {}

  Reply execute(const std::string& line);
  // The prompt's text: the default keyword at the root, the path in the setup tree.
  std::string folder_name() const { return in_edit_setup_ ? "/EditSetup >" : "[Fixture]>"; }
  // What ends each reply: the prompt, or nothing on a console that prints none.
  std::string reply_end() const;

 private:
  std::string run(const std::string& line, const std::vector<std::string>& words, Reply& reply);
  std::string login(const std::string& line);
  std::string select_fixtures(const std::vector<std::string>& words);
  std::string store(const std::string& line);
  std::string import(const std::vector<std::string>& words, Reply& reply);
  std::string list_fixtures(const std::vector<std::string>& words);

  SimState& state_;
  bool logged_in_ = false;
  bool in_edit_setup_ = false;
  // Rising, without repeats; each selection adds to it until ClearSelection.
  std::vector<std::int64_t> selection_;
};

// Where the parts of a "Login {user} {password}" line start; nullopt for other lines. The user
// runs to the next blank, or, written between double quotes, to the closing quote; the password
// is the rest of the line (it may hold blanks), its enclosing double quotes removed.
struct LoginParts {
  std::size_t user_at = std::string::npos;
  std::size_t password_at = std::string::npos;  // npos: no blank after the user
  std::string user;
  std::string password;
};
std::optional<LoginParts> split_login(const std::string& line);

// Words split at blanks and tabs; a double-quoted part is one word, its quotes removed.
std::vector<std::string> split_words(const std::string& line);
// The same words, each with whether it stood between double quotes: a quoted word is a name,
// never a keyword ("Please" as a group name is no Please).
struct Word {
  std::string text;
  bool quoted = false;
};
std::vector<Word> split_quoted_words(const std::string& line);
// "1 Thru 3 + 5" -> 1, 2, 3, 5 (rising, no repeats); nullopt when it is no selection, or one
// of more than kMaxSelection fixtures.
inline constexpr std::size_t kMaxSelection = 100'000;
std::optional<std::vector<std::int64_t>> parse_selection(const std::vector<std::string>& words);

}  // namespace plexaro::console_sim
