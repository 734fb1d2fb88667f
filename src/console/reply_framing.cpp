/*
 * Separates the console's text from interleaved Telnet negotiation and recognises prompts in text.
 * TelnetFilter is a byte-wise state machine whose state outlives each append call, so one filter
 * must see a stream's pieces in order. The two prompt tests keep no state: each cuts the text at
 * CR or LF, strips terminal sequences and outer blanks, and looks for a bracketed word;
 * ends_with_prompt also accepts a path prompt.
 */
#include "console/reply_framing.h"

#include "text/text.h"

namespace plexaro::console::detail {

namespace {

constexpr unsigned char kIac = 0xFF;
constexpr unsigned char kSe = 0xF0;
constexpr unsigned char kSb = 0xFA;
constexpr unsigned char kWill = 0xFB;
constexpr unsigned char kDont = 0xFE;

// A prompt is a short piece; a longer unterminated tail is a line still arriving.
constexpr std::size_t kLongestPrompt = 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The length of "[word]>" at the start of s, 0 where s does not start with one.
std::size_t bracket_prompt_at_start(std::string_view s) {
  if (s.empty() || s.front() != '[') return 0;
  // Searching for either bracket refuses a second opening one: "[a[b]>" stops at the inner "[" and
  // gives 0, while "[Channel]>" finds "]" at 8 and gives 10.
  const std::size_t close = s.find_first_of("[]", 1);
  if (close == std::string_view::npos || s[close] != ']') return 0;
  if (close + 1 >= s.size() || s[close + 1] != '>') return 0;
  return close + 2;
}

}  // namespace

void TelnetFilter::append(std::string_view bytes, std::string& out) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::Data:
        if (b == kIac)
          state_ = State::Command;
        else
          out += ch;
        break;
      case State::Command:
        if (b == kIac) {
          out += ch;
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          state_ = State::Option;
        } else if (b == kSb) {
          state_ = State::Sub;
        } else {
          state_ = State::Data;
        }
        break;
      case State::Option:
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) state_ = State::SubCommand;
        break;
      case State::SubCommand:
        // Only IAC SE closes a subnegotiation; IAC before any other byte, a doubled IAC included,
        // is still payload and is dropped.
        state_ = b == kSe ? State::Data : State::Sub;
        break;
    }
  }
}

bool ends_with_prompt(std::string_view text) {
  const std::size_t cut = text.find_last_of("\r\n");
  const std::string_view tail = cut == std::string_view::npos ? text : text.substr(cut + 1);
  if (tail.empty() || tail.size() > kLongestPrompt) return false;
  const std::string plain = text::strip_terminal_sequences(tail);
  const std::string_view piece = trim_blanks(plain);
  // Equal lengths mean nothing follows the ">". An empty piece would also compare equal, 0 to 0,
  // hence the second test.
  if (bracket_prompt_at_start(piece) == piece.size() && !piece.empty()) return true;
  // "<path> >": the trim above has taken the blanks after the ">", not the one before it.
  return piece.size() >= 3 && piece.ends_with(" >");
}

bool holds_prompt(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string plain = text::strip_terminal_sequences(text.substr(start, end - start));
    if (bracket_prompt_at_start(trim_blanks(plain)) > 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace plexaro::console::detail
