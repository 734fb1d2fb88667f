/*
 * Turns the program's arguments into an Options value, or throws std::invalid_argument with a
 * message for the user. parse_options walks the arguments once and hands each --fault text to
 * apply_fault, which fills in the shared Faults; both read numbers through the same strict
 * helpers. Main prints the message with the usage text and exits with 2. The ASCII comparisons at
 * the centre also serve the simulated command line.
 */
#include "options.h"

#include <charconv>
#include <stdexcept>

#include "platform/platform.h"

namespace plexaro::console_sim {

namespace {

// from_chars ignores the locale and skips no leading blanks, and the check against end refuses
// leftovers, so "1.5" is read while "1.5s", " 1" and an empty text throw. The caller passes what
// to name the argument in the message.
double read_seconds(const std::string& text, const std::string& what) {
  double value = 0.0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 0.0) {
    throw std::invalid_argument(what + ": not a number of seconds: '" + text + "'");
  }
  return value;
}

// Reading into an unsigned type makes from_chars refuse a minus sign, and a number too large for
// 64 bits sets ec, so neither wraps into a valid count.
unsigned long long read_count(const std::string& text, const std::string& what) {
  unsigned long long value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) {
    throw std::invalid_argument(what + ": not a whole number: '" + text + "'");
  }
  return value;
}

// Only the exact words greeting and login, in either case, name the special places; "Login admin"
// is longer and so becomes a command prefix.
FaultPlace read_place(const std::string& text, const std::string& what) {
  if (text.empty()) throw std::invalid_argument(what + ": needs a place");
  if (equals_ascii_nocase(text, "greeting")) return {FaultPlace::Kind::Greeting, {}};
  if (equals_ascii_nocase(text, "login")) return {FaultPlace::Kind::Login, {}};
  return {FaultPlace::Kind::Command, text};
}

}  // namespace

// Changes the letters A to Z only and ignores the locale. Bytes of multi-byte UTF-8 characters lie
// outside that range and pass through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The length is checked first so that a text shorter than the prefix fails at once. An empty
// prefix matches every text.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ascii_nocase(text.substr(0, prefix.size()), prefix);
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// The text up to the first colon names the fault, and each kind splits the rest in its own way.
// Names are matched with case. Repeated calls add to the same Faults, and a later fault of the
// same kind replaces the earlier values.
void apply_fault(Faults& faults, const std::string& fault_text) {
  const auto colon = fault_text.find(':');
  const std::string name = fault_text.substr(0, colon);
  const std::string rest =
      colon == std::string::npos ? std::string() : fault_text.substr(colon + 1);
  const std::string what = "--fault " + fault_text;
  if (name == "silent") {
    faults.silent = true;
  } else if (name == "late") {
    // "late:2:List Group" gives 2 seconds and the prefix List Group. Without a second colon,
    // substr takes the whole rest as seconds and the prefix is empty, which stands for every
    // reply.
    const auto second = rest.find(':');
    faults.late_seconds = read_seconds(rest.substr(0, second), what);
    faults.late_prefix = second == std::string::npos ? std::string() : rest.substr(second + 1);
  } else if (name == "split") {
    const auto second = rest.find(':');
    if (second == std::string::npos) throw std::invalid_argument(what + ": use split:N:GAP");
    faults.split_pieces = static_cast<int>(read_count(rest.substr(0, second), what));
    faults.split_gap = read_seconds(rest.substr(second + 1), what);
  } else if (name == "split-utf8") {
    faults.split_utf8 = true;
  } else if (name == "telnet") {
    faults.telnet = true;
  } else if (name == "close-mid-reply") {
    faults.close_mid_reply = read_place(rest, what);
  } else if (name == "reset") {
    faults.reset = read_place(rest, what);
  } else if (name == "refuse-login") {
    faults.refuse_login = true;
  } else if (name == "flood") {
    // Split at the last colon, so the command itself may hold colons: "flood:List Group:1000"
    // gives List Group and 1000. An empty command is refused because its prefix would match every
    // line.
    const auto last = rest.rfind(':');
    if (last == std::string::npos || last == 0) {
      throw std::invalid_argument(what + ": use flood:COMMAND:BYTES");
    }
    faults.flood_prefix = rest.substr(0, last);
    faults.flood_bytes = static_cast<std::size_t>(read_count(rest.substr(last + 1), what));
  } else if (name == "import-error") {
    faults.import_error = true;
  } else if (name == "import-patches-nothing") {
    faults.import_patches_nothing = true;
  } else if (name == "store-refused") {
    faults.store_refused = true;
  } else {
    throw std::invalid_argument("unknown fault: '" + fault_text + "'");
  }
}

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  bool have_library = false;
  bool have_drive = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Advances the loop's own index, so the value is not read again as an argument. Whatever comes
    // next is taken, even if it starts with dashes. The reference points into args and stays valid
    // throughout.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--port") {
      // Checked at full width before the cast, which would otherwise turn 65536 into 0. Port 0
      // lets the system choose, and main prints the port it got.
      const auto port = read_count(value(), arg);
      if (port > 65535) throw std::invalid_argument("--port: out of range");
      options.port = static_cast<unsigned short>(port);
    } else if (arg == "--library") {
      options.library = plexaro::platform::path_from_utf8(value());
      have_library = true;
    } else if (arg == "--drive") {
      options.drive = plexaro::platform::path_from_utf8(value());
      have_drive = true;
    } else if (arg == "--log") {
      options.log = plexaro::platform::path_from_utf8(value());
    } else if (arg == "--time-scale") {
      options.time_scale = read_seconds(value(), arg);
    } else if (arg == "--user") {
      options.user = value();
    } else if (arg == "--password") {
      options.password = value();
    } else if (arg == "--fault") {
      apply_fault(options.faults, value());
    } else if (arg == "--group") {
      const std::string& group_text = value();
      // Split at the first colon, so "5:Front:Left" is group 5 named Front:Left. The number has
      // the same range, 1 to 100000, that Store accepts.
      const auto colon = group_text.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("--group: use N:NAME");
      const auto number = read_count(group_text.substr(0, colon), arg);
      if (number < 1 || number > 100000)
        throw std::invalid_argument("--group: number out of range");
      options.groups.push_back({static_cast<int>(number), group_text.substr(colon + 1)});
    } else if (arg == "--patch") {
      options.patch = value();
    } else if (arg == "--layout") {
      const std::string& layout = value();
      if (layout == "console")
        options.layout = ListingLayout::Console;
      else if (layout == "two-blank")
        options.layout = ListingLayout::TwoBlank;
      else
        throw std::invalid_argument("--layout: use console or two-blank");
    } else if (arg == "--prompt") {
      const std::string& prompt = value();
      if (prompt == "console")
        options.prompt = true;
      else if (prompt == "none")
        options.prompt = false;
      else
        throw std::invalid_argument("--prompt: use console or none");
    } else if (arg == "--stop-on-stdin-eof") {
      options.stop_on_stdin_eof = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
      // Returns before the checks for required arguments, so --help works alone. Arguments after
      // it are not looked at, but a bad one before it still throws.
      return options;
    } else {
      throw std::invalid_argument("unknown argument: '" + arg + "'");
    }
  }
  // Checked after the loop because arguments may come in any order.
  if (!have_library) throw std::invalid_argument("--library FILE is required");
  if (!have_drive) throw std::invalid_argument("--drive DIR is required");
  return options;
}

// Written by hand apart from the parsing, so a new argument or fault has to be added here as well.
std::string usage_text() {
  return "usage: plexaro-console-sim --library FILE --drive DIR [--port N] [--log FILE]\n"
         "         [--time-scale X] [--user NAME] [--password PW] [--group N:NAME]...\n"
         "         [--patch FILE] [--layout console|two-blank] [--prompt console|none]\n"
         "         [--stop-on-stdin-eof]\n"
         "         [--fault FAULT]...\n"
         "faults: silent | late:SECONDS[:COMMAND] | split:N:GAP | split-utf8 | telnet |\n"
         "        close-mid-reply:greeting|login|COMMAND | reset:greeting|login|COMMAND |\n"
         "        refuse-login | flood:COMMAND:BYTES | import-error | import-patches-nothing |\n"
         "        store-refused\n"
         "Seconds of faults are scaled by --time-scale like the simulator's own delays.\n"
         "Runs until SIGTERM or SIGINT (or, with --stop-on-stdin-eof, until stdin closes).\n"
         "--help, -h: this text.\n";
}

}  // namespace plexaro::console_sim
