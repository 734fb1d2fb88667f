#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "text/text.h"

namespace plexaro::text {

bool is_white_space(char32_t c) {
  if (c < 0x80) {
    // The ASCII answers of the rule below, spelled out for the per-cell hot path:
    // tab, LF, VT, FF, CR, the separators U+001C..U+001F and the blank.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  }
  if (c > 0x10FFFF) return false;
  const auto cp = static_cast<UChar32>(c);
  if (u_charType(cp) == U_SPACE_SEPARATOR) return true;
  const auto dir = u_charDirection(cp);
  return dir == U_WHITE_SPACE_NEUTRAL || dir == U_BLOCK_SEPARATOR || dir == U_SEGMENT_SEPARATOR;
}

std::optional<int> decimal_digit_value(char32_t c) {
  if (c < 0x80) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    return std::nullopt;
  }
  if (c > 0x10FFFF) return std::nullopt;
  const auto cp = static_cast<UChar32>(c);
  if (u_charType(cp) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
  const int value = u_charDigitValue(cp);
  if (value < 0 || value > 9) return std::nullopt;
  return value;
}

bool is_decimal_digit(char32_t c) { return decimal_digit_value(c).has_value(); }

bool is_printable(char32_t c) {
  if (c == 0x20) return true;
  if (c < 0x80) return c > 0x20 && c < 0x7F;
  if (c > 0x10FFFF) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::string to_upper(std::string_view utf8) {
  bool ascii = true;
  for (char ch : utf8) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(utf8);
    for (char& ch : out) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return out;
  }

  // UTF-8 -> UTF-16 (invalid bytes become U+FFFD), full upper case, UTF-16 -> UTF-8.
  const std::u32string wide = to_u32(utf8);
  std::u16string u16;
  u16.reserve(wide.size() + 8);
  for (char32_t c : wide) {
    if (c < 0x10000) {
      u16.push_back(static_cast<char16_t>(c));
    } else {
      const char32_t v = c - 0x10000;
      u16.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  // Full case mapping can lengthen a text (ß -> SS, ΐ -> three code units), never by more
  // than a factor of three; retry with the size ICU asks for all the same.
  std::u16string upper(u16.size() * 3 + 4, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(
        reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
        reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      upper.assign(static_cast<std::size_t>(length) + 1, u'\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(utf8);
    upper.resize(static_cast<std::size_t>(length));
    break;
  }

  std::u32string out32;
  out32.reserve(upper.size());
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const char16_t u = upper[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < upper.size() && upper[i + 1] >= 0xDC00 &&
        upper[i + 1] <= 0xDFFF) {
      out32.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                      (static_cast<char32_t>(upper[i + 1]) - 0xDC00));
      ++i;
    } else {
      out32.push_back(u);
    }
  }
  return to_utf8(out32);
}

}  // namespace plexaro::text
