// Internal: what frames a reply on the console's command line, read off the raw bytes as they
// arrive: the Telnet negotiation the console may interleave, and the prompt it ends a reply with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plexaro::console::detail {

// Takes Telnet negotiation out of the byte stream: IAC with WILL/WONT/DO/DONT and its option,
// IAC SB ... IAC SE, and every other two-byte IAC command; IAC IAC stands for one 0xFF data
// byte. Nothing is answered: the connection negotiates nothing. A sequence cut across two reads
// is followed into the next, so its bytes never reach the text.
class TelnetFilter {
 public:
  // Appends the data bytes of the next piece of the stream to out.
  void append(std::string_view bytes, std::string& out);

 private:
  enum class State : std::uint8_t { Data, Command, Option, Sub, SubCommand };
  State state_ = State::Data;
};

// Whether the text ends with the console's prompt: its last piece, after the last CR or LF and
// without a line end of its own, is, with the terminal's control sequences taken out and the
// white space around it trimmed, "[word]>" (the root: "[Fixture]>", "[Channel]>") or a path
// followed by " >" (the setup tree). A line of a listing always ends with its line break, so a
// reply cut in the middle of a line never looks finished.
bool ends_with_prompt(std::string_view text);

// Whether a line of the text begins with a prompt of the root, "[word]>": the greeting and the
// login reply of a console that prompts hold one, at their end or before the text that follows
// on the same line (" [Channel]>Please login !").
bool holds_prompt(std::string_view text);

}  // namespace plexaro::console::detail
