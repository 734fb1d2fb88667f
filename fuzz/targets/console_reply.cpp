// What a read until quiet makes of the console's bytes, cut into reads anywhere: the login
// echo masked across the cuts, the text well-formed UTF-8, and the listings parsed from it as
// from the uncut stream. The bytes mix plain text, terminal control sequences and the login
// line (whole or broken off), placed where the fuzzer says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/login_echo.h"
#include "fuzz_support.h"
#include "text/text.h"

namespace {

using plexaro::console::detail::LoginEchoMask;
using plexaro::fuzz::shown;
namespace text = plexaro::text;

std::string without_line_breaks(std::string_view s) {
  std::string out;
  for (const char c : s.substr(0, 24)) {
    if (c != '\r' && c != '\n' && c != '*') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plexaro::fuzz::Input in(data, size);
  const std::string user = without_line_breaks(in.text());
  const std::string password = without_line_breaks(in.text());
  // The line as the connection composes it (quoted where a word holds a blank); a credential
  // with a double quote is refused before any line is sent.
  if (user.find('"') != std::string::npos || password.find('"') != std::string::npos) return 0;
  const auto composed = plexaro::console::detail::compose_login_line(user, password);
  const std::string& login = composed.line;
  const std::string prefix = login.substr(0, composed.password_at);
  // What the mask hides: the password, with its quotes where it is quoted (even an empty one).
  const bool secret = composed.password_at < login.size();

  // The stream, and the places where reads end.
  std::string stream;
  std::vector<std::size_t> cuts;
  static const char* const kSequences[] = {"\x1b[0m", "\x1b[1;33m", "\x1b]0;title\x07",
                                           "\x1b[K",  "\r\n",       "\xFF\xFB\x01"};
  while (!in.empty()) {
    const std::uint8_t kind = in.byte();
    switch (kind % 5) {
      case 0:
        stream += in.text('\x01');
        break;
      case 1:
        stream += login;
        break;
      case 2:
        stream += login.substr(0, in.byte() % (login.size() + 1));
        break;
      case 3:
        stream += kSequences[in.byte() % std::size(kSequences)];
        break;
      default:
        cuts.push_back(stream.size());
        break;
    }
  }
  cuts.push_back(stream.size());

  LoginEchoMask whole_mask(user, password);
  const std::string whole = text::valid_utf8(whole_mask.filter(stream));
  LoginEchoMask mask(user, password);
  std::string read_by_read;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    const std::string piece = mask.filter(std::string_view(stream).substr(from, cut - from));
    read_by_read += piece;
    from = cut;
  }
  PLEXARO_FUZZ_CHECK(text::valid_utf8(read_by_read) == whole, shown(stream));
  PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(whole), shown(stream));
  if (secret) {
    PLEXARO_FUZZ_CHECK(read_by_read.find(login) == std::string::npos, shown(stream));
    // "Login user " is never followed by the password's first byte: that is where masking
    // starts.
    for (std::size_t at = read_by_read.find(prefix); at != std::string::npos;
         at = read_by_read.find(prefix, at + 1)) {
      const std::size_t next = at + prefix.size();
      PLEXARO_FUZZ_CHECK(next >= read_by_read.size() ||
                             read_by_read[next] != login[composed.password_at] ||
                             read_by_read.compare(next, 3, "***") == 0,
                         shown(stream));
    }
  }
  // Where no echo started, nothing changed.
  if (!secret || stream.find(login.substr(0, composed.password_at + 1)) == std::string::npos) {
    PLEXARO_FUZZ_CHECK(whole == text::valid_utf8(stream), shown(stream));
  }
  // The listings read from the masked text never fail.
  plexaro::console::parse_fixturetype_text(whole);
  plexaro::console::parse_group_numbers(whole);
  return 0;
}
