#include <unicode/uchar.h>

#include "text/text.h"
#include "text/utf8_decode.h"

namespace plexaro::text {

bool is_command_line_character(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::string command_line_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = detail::decode_step(utf8, pos);
    if (!is_command_line_character(c)) continue;
    if (c == detail::replacement_character && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") {
      // An invalid sequence: its bytes could be read as C1 controls by a console that takes
      // bytes for characters.
      append_utf8(out, c);
    } else {
      out.append(utf8, start, pos - start);
    }
  }
  return out;
}

}  // namespace plexaro::text
