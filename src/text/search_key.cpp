/*
 * Builds the form of a text under which spellings that differ only in case or compatibility form
 * compare equal: "Ａ", "A" and "a" all give "a". Pure ASCII is lowered in place; other text is
 * repaired to valid UTF-8, converted to UTF-16, folded by ICU and converted back. Where an ICU
 * step fails, the repaired but unfolded text is returned.
 */
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <string>

#include "text/text.h"

namespace plexaro::text {

std::string search_key(std::string_view utf8) {
  bool ascii = true;
  for (const char ch : utf8) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    // NFKC case folding leaves ASCII as it is but for the upper-case letters.
    std::string out(utf8);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  const std::string valid = valid_utf8(utf8);
  UErrorCode status = U_ZERO_ERROR;
  // UTF-16 never needs more units than UTF-8 has bytes: a three-byte kana takes one, a four-byte
  // character two.
  std::u16string source(valid.size(), u'\0');
  int32_t source_length = 0;
  u_strFromUTF8(source.data(), static_cast<int32_t>(source.size()), &source_length, valid.data(),
                static_cast<int32_t>(valid.size()), &status);
  if (U_FAILURE(status)) return valid;
  source.resize(static_cast<std::size_t>(source_length));
  // ICU owns this shared instance; it must not be closed.
  const UNormalizer2* fold = unorm2_getNFKCCasefoldInstance(&status);
  if (U_FAILURE(status)) return valid;
  // Folding can lengthen a text (ﬃ -> ffi, ㌔ -> キロ): ask for the length first where needed.
  std::u16string folded(source.size() * 2 + 16, u'\0');
  int32_t length = unorm2_normalize(fold, source.data(), static_cast<int32_t>(source.size()),
                                    folded.data(), static_cast<int32_t>(folded.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // ICU calls return at once while status holds a failure, so the retry needs it cleared. Two
    // U+FDFA, 18 units each once folded, need 36 where the first buffer has 20.
    status = U_ZERO_ERROR;
    folded.assign(static_cast<std::size_t>(length), u'\0');
    length = unorm2_normalize(fold, source.data(), static_cast<int32_t>(source.size()),
                              folded.data(), static_cast<int32_t>(folded.size()), &status);
  }
  if (U_FAILURE(status)) return valid;
  // A UTF-16 unit becomes at most three bytes, and a surrogate pair four.
  std::string out(static_cast<std::size_t>(length) * 3, '\0');
  int32_t out_length = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, folded.data(), length,
              &status);
  if (U_FAILURE(status)) return valid;
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace plexaro::text
