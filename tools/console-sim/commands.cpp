/*
 * Interprets the lines typed on one simulated console connection and builds the reply to each. A
 * line is split into words, run picks the command by its first word, and the output is framed by
 * an echo and the prompt. Login state, folder and selection belong to the connection, while
 * groups, drives and patched fixtures are reached through the SimState it was given. A login has
 * to succeed before other commands work, and Store needs a selection built up by earlier Fixture
 * commands.
 */
#include "commands.h"

#include <algorithm>
#include <iterator>

#include "replies.h"

namespace plexaro::console_sim {

namespace {

constexpr double import_delay = 0.3;  // the console takes a moment to read a patch file

const std::string not_executed = "COMMAND NOT EXECUTED";

bool is(const std::string& word, const char* keyword) { return equals_ascii_nocase(word, keyword); }

}  // namespace

// Positions refer to the original line, so leading blanks count: "Login admin secret" gives
// user_at 6 and password_at 12. A bare "Login" is still a login line, with both positions left at
// npos.
std::optional<LoginParts> split_login(const std::string& line) {
  const auto word_at = line.find_first_not_of(" \t");
  if (word_at == std::string::npos) return std::nullopt;
  const auto word_end = line.find_first_of(" \t", word_at);
  const auto word =
      line.substr(word_at, word_end == std::string::npos ? std::string::npos : word_end - word_at);
  if (!is(word, "Login")) return std::nullopt;
  LoginParts parts;
  if (word_end == std::string::npos) return parts;
  parts.user_at = word_end + 1;
  // A quoted user name runs to its closing quote and may hold blanks.
  std::size_t blank = line.find(' ', parts.user_at);
  // The size check matters for "Login " with nothing after the blank: user_at then equals the
  // line's length, where substr gives an empty user but there is no character to look at.
  if (parts.user_at < line.size() && line[parts.user_at] == '"') {
    const auto close = line.find('"', parts.user_at + 1);
    if (close != std::string::npos) {
      parts.user = line.substr(parts.user_at + 1, close - parts.user_at - 1);
      // A password follows a quoted user only if a blank comes directly after the closing quote;
      // otherwise the password stays empty and password_at stays npos.
      blank = close + 1 < line.size() && line[close + 1] == ' ' ? close + 1 : std::string::npos;
    } else {
      // Without a closing quote the rest of the line, opening quote included, becomes the user,
      // and no password is read.
      parts.user = line.substr(parts.user_at);
      blank = std::string::npos;
    }
  } else {
    parts.user = line.substr(
        parts.user_at, blank == std::string::npos ? std::string::npos : blank - parts.user_at);
  }
  if (blank != std::string::npos) {
    parts.password_at = blank + 1;
    parts.password = line.substr(parts.password_at);
    // The length check keeps a password that is one lone quote from counting as both its own
    // opening and closing quote. password_at still points at the opening quote, since only the
    // copied text is stripped.
    if (parts.password.size() >= 2 && parts.password.front() == '"' && parts.password.back() == '"')
      parts.password = parts.password.substr(1, parts.password.size() - 2);
  }
  return parts;
}

// A quote also ends an unquoted word, so ab"c d" gives ab and then c d, marked as quoted. An empty
// pair of quotes yields an empty word, and a quote left open takes the rest of the line. Each
// branch moves i forward, so the loop ends.
std::vector<Word> split_quoted_words(const std::string& line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '"') {
      const auto close = line.find('"', i + 1);
      words.push_back(
          {line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1),
           true});
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      const auto end = line.find_first_of(" \t\"", i);
      words.push_back(
          {line.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return words;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  for (Word& word : split_quoted_words(line)) words.push_back(std::move(word.text));
  return words;
}

// Reads ranges joined by "+", each a number or "first Thru last" with the ends in either order. No
// words at all, a trailing "+", a number below 1 or two ranges without a "+" between them give
// nullopt.
std::optional<std::vector<std::int64_t>> parse_selection(const std::vector<std::string>& words) {
  // One line of many ranges could name billions of numbers: the numbers named, repeats
  // counted, are bounded as well as the fixtures selected, which bounds both the memory and
  // the time that one line takes.
  constexpr std::size_t max_named = 10 * kMaxSelection;
  std::vector<std::int64_t> ids;
  std::size_t named = 0;
  const auto tidy = [&ids] {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  };
  std::size_t i = 0;
  for (;;) {
    if (i >= words.size()) return std::nullopt;
    const auto first = parse_ascii_int(words[i++]);
    if (!first || *first < 1) return std::nullopt;
    std::int64_t last = *first;
    if (i < words.size() && is(words[i], "Thru")) {
      if (++i >= words.size()) return std::nullopt;
      const auto to = parse_ascii_int(words[i++]);
      if (!to || *to < 1) return std::nullopt;
      last = *to;
    }
    const auto lo = std::min(*first, last);
    const auto hi = std::max(*first, last);
    // Checked before any number is stored: 1 Thru 100000 differs by 99999 and passes, 1 Thru
    // 100001 differs by 100000 and is refused.
    if (hi - lo >= static_cast<std::int64_t>(kMaxSelection)) return std::nullopt;
    named += static_cast<std::size_t>(hi - lo + 1);
    if (named > max_named) return std::nullopt;
    for (auto id = lo; id <= hi; ++id) ids.push_back(id);
    // Sorting waits until the list passes 200000 entries, so that many short ranges don't each
    // cost a sort. One range adds at most 100000, so the list never grows beyond 300000.
    if (ids.size() > 2 * kMaxSelection) {
      tidy();
      if (ids.size() > kMaxSelection) return std::nullopt;
    }
    if (i == words.size()) break;
    if (words[i] != "+") return std::nullopt;
    ++i;
  }
  // Callers rely on the rising order without repeats: select_fixtures merges this list with
  // set_union, which needs sorted input.
  tidy();
  if (ids.size() > kMaxSelection) return std::nullopt;
  return ids;
}

Reply CommandLine::execute(const std::string& line) {
  Reply reply;
  const auto words = split_words(line);
  // Set before run, which reads it to send the line to login.
  reply.is_login = split_login(line).has_value();
  const std::string output = run(line, words, reply);
  // The command has already run by now, so a flood replaces only its output; a flooded Store or CD
  // still takes effect. Dropping the shared listing makes the reply go through the plain text path
  // below.
  const auto& flood = state_.options().faults.flood_prefix;
  const bool flooded = flood && starts_with_ascii_nocase(line, *flood);
  if (flooded) reply.shared_output.reset();
  if (reply.shared_output) {
    reply.text = replies::echo(line);
    // The prompt is built after run, so a CD is answered with the prompt of the folder just
    // entered.
    reply.after = reply_end();
    return reply;
  }
  reply.text = replies::echo(line) +
               (flooded ? replies::flood(state_.options().faults.flood_bytes) : output) +
               reply_end();
  return reply;
}

std::string CommandLine::reply_end() const {
  return state_.options().prompt ? replies::prompt(folder_name()) : std::string();
}

// Order matters here: an empty line is answered with no output even before login, and login comes
// ahead of the logged-in check because it is the way past it. Known commands in a form that no
// branch accepts fall through to the general error at the end.
std::string CommandLine::run(const std::string& line, const std::vector<std::string>& words,
                             Reply& reply) {
  if (words.empty()) return {};
  if (reply.is_login) return login(line);
  if (!logged_in_) return replies::error_line(9, "NOT LOGGED IN - use Login <user> <password>");

  if (is(words[0], "List") && words.size() == 2) {
    const bool two_blank = state_.options().layout == ListingLayout::TwoBlank;
    if (is(words[1], "FixtureType") || is(words[1], "FixtureTypes")) {
      // The listing is passed as a function that builds it, and the result travels in
      // shared_output instead of the returned string, so the text need not be copied into the
      // reply.
      reply.shared_output = state_.fixture_type_listing([this, two_blank] {
        return two_blank
                   ? replies::fixture_type_listing_two_blank(state_.library(), state_.instances())
                   : replies::fixture_type_listing(state_.library(), state_.instances());
      });
      return {};
    }
    if (is(words[1], "Group") || is(words[1], "Groups")) {
      return two_blank ? replies::group_listing_two_blank(state_.groups())
                       : replies::group_listing(state_.groups());
    }
    if (is(words[1], "Fixture") || is(words[1], "Fixtures"))
      return replies::fixture_listing(state_.patched(), state_.library());
  }
  if (is(words[0], "List") && words.size() > 2 &&
      (is(words[1], "Fixture") || is(words[1], "Fixtures")))
    return list_fixtures(words);
  if (is(words[0], "ClearSelection") && words.size() == 1) {
    selection_.clear();
    return {};
  }
  if (is(words[0], "CD") && words.size() == 2) {
    if (is(words[1], "EditSetup")) {
      in_edit_setup_ = true;
      return {};
    }
    // ".." is accepted only inside the setup tree; at the root it falls through to the general
    // error.
    if (is(words[1], "Root") || words[1] == "/" || (words[1] == ".." && in_edit_setup_)) {
      in_edit_setup_ = false;
      return {};
    }
  }
  if (is(words[0], "SelectDrive") && words.size() <= 2) {
    if (!in_edit_setup_)
      return replies::error_line(72, not_executed + " - SelectDrive works in the Edit Setup");
    if (words.size() == 1) return replies::drive_listing(state_.drives(), state_.selected_drive());
    const auto number = parse_ascii_int(words[1]);
    if (!number || !state_.select_drive(static_cast<int>(*number))) {
      return replies::error_line(72, not_executed + " - no drive " + words[1]);
    }
    const auto& drive = state_.drives()[static_cast<std::size_t>(*number - 1)];
    return replies::info_line("Drive " + std::to_string(drive.number) + " '" + drive.name +
                              "' selected");
  }
  if (is(words[0], "Import")) return import(words, reply);
  if (is(words[0], "Fixture")) return select_fixtures(words);
  if (is(words[0], "Store")) return store(line);
  return replies::error_line(72, not_executed);
}

// Skips "List" and "Fixture"; run calls this only with more than two words, so the range is never
// empty. The held selection is neither used nor changed.
std::string CommandLine::list_fixtures(const std::vector<std::string>& words) {
  const auto ids = parse_selection(std::vector<std::string>(words.begin() + 2, words.end()));
  if (!ids) return replies::error_line(72, not_executed + " - not a fixture selection");
  return replies::fixture_listing(state_.patched_with_ids(*ids), state_.library());
}

// A refused or failed attempt also ends an earlier login on the same connection. Folder and
// selection are left alone either way, and name and password are compared with case.
std::string CommandLine::login(const std::string& line) {
  const auto& options = state_.options();
  if (options.faults.refuse_login) {
    logged_in_ = false;
    return replies::error_line(10, "TELNET LOGIN REFUSED");
  }
  const LoginParts parts = split_login(line).value_or(LoginParts{});
  const std::string& user = parts.user;
  if (user != options.user || parts.password != options.password) {
    logged_in_ = false;
    return replies::error_line(11, "LOGIN FAILED - wrong user name or password");
  }
  logged_in_ = true;
  return replies::info_line("Logged in as User '" + user + "'");
}

// Merges the new numbers into the held ones: 1, 2 held and "Fixture 2 Thru 4" give 1, 2, 3, 4. The
// bound is checked before the move, so a refused command leaves the selection as it was.
std::string CommandLine::select_fixtures(const std::vector<std::string>& words) {
  const auto ids = parse_selection(std::vector<std::string>(words.begin() + 1, words.end()));
  if (!ids) return replies::error_line(72, not_executed + " - not a fixture selection");
  // With no values active the console adds a selection to the one it holds.
  std::vector<std::int64_t> selected;
  selected.reserve(selection_.size() + ids->size());
  std::set_union(selection_.begin(), selection_.end(), ids->begin(), ids->end(),
                 std::back_inserter(selected));
  // Each command adds to what is held, so the whole selection has the bound of one.
  if (selected.size() > kMaxSelection)
    return replies::error_line(72, not_executed + " - selection too large");
  selection_ = std::move(selected);
  return {};
}

// Splits the line again instead of taking run's words, because those no longer tell whether a word
// was quoted.
std::string CommandLine::store(const std::string& line) {
  // Store Group N ["name"] [Please]
  const std::vector<Word> words = split_quoted_words(line);
  const auto keyword = [&words](std::size_t at, const char* word) {
    return at < words.size() && !words[at].quoted && is(words[at].text, word);
  };
  if (words.size() < 3 || !keyword(1, "Group")) return replies::error_line(72, not_executed);
  const auto number = parse_ascii_int(words[2].text);
  if (!number || *number < 1 || *number > 100000)
    return replies::error_line(72, not_executed + " - bad group number");
  std::string name = "Group " + std::to_string(*number);
  std::size_t next = 3;
  // An unquoted Please here is the confirmation, not a name: Store Group 5 Please stores "Group
  // 5", while a quoted "Please" names the group Please. Words left over after both optional parts
  // are refused.
  if (next < words.size() && !keyword(next, "Please")) name = words[next++].text;
  if (keyword(next, "Please")) ++next;
  if (next != words.size()) return replies::error_line(72, not_executed);
  if (state_.options().faults.store_refused)
    return replies::error_line(41, "STORE REFUSED - group is locked");
  if (selection_.empty()) return replies::error_line(40, "NOTHING SELECTED");
  // The selection is kept after storing, so a second Store can put the same fixtures in another
  // group.
  if (!state_.store_group(static_cast<int>(*number), name, selection_))
    return replies::error_line(42, "STORE FAILED - no room for more grouped fixtures");
  return replies::info_line("Group " + std::to_string(*number) + " '" + name + "' stored with " +
                            std::to_string(selection_.size()) + " fixtures");
}

std::string CommandLine::import(const std::vector<std::string>& words, Reply& reply) {
  // Import "name" At Layers
  if (words.size() != 4 || !is(words[2], "At") || !is(words[3], "Layers")) {
    return replies::error_line(72, not_executed + " - use Import \"name\" At Layers");
  }
  std::string name = words[1];
  // The name picks a file inside the importexport folder and nothing outside it.
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos ||
      name.find("..") != std::string::npos) {
    return replies::error_line(36, "IMPORT FAILED - invalid file name '" + name + "'");
  }
  // Removes a typed extension in whichever case, so "Show.XML" and "Show" both become Show; the
  // message below adds .xml again. A name that is only ".xml" has four characters and is kept.
  if (name.size() > 4 && equals_ascii_nocase(name.substr(name.size() - 4), ".xml"))
    name.resize(name.size() - 4);
  // Set once the command's form and name are accepted, so failures from here on take the import
  // delay too, while the errors above keep the usual one.
  reply.own_delay_seconds = import_delay;
  if (state_.options().faults.import_error) return replies::error_line(36, "IMPORT FAILED");
  const ImportResult result = state_.import(name, !state_.options().faults.import_patches_nothing);
  if (!result.ok) return replies::error_line(36, "IMPORT FAILED - " + result.reason);
  std::string out = replies::info_line("Importing '" + name + ".xml' from drive " +
                                       std::to_string(state_.selected_drive()) + " ...");
  out += replies::info_line("Import: " + std::to_string(result.fixtures.size()) +
                            " fixtures patched in " + std::to_string(result.layers) + " layers");
  return out;
}

}  // namespace plexaro::console_sim
