// The list text: quote_text must be undone exactly by reading its escapes back (after invalid
// bytes became U+FFFD), show only printable characters as themselves, escape only unprintable
// ones and pick its quote by the rule; list_text joins the items; to_utf8(to_u32(x)) gives back
// every valid UTF-8 text and valid UTF-8 for any bytes, and valid_utf8 does the same without
// widening; a text escaped for a terminal holds no control character (a line feed where asked).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/text.h"

namespace {

using plexaro::fuzz::shown;
namespace text = plexaro::text;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper-case digits are not the form the list text writes
}

// Reads a quoted item back into the text it shows, checking its form on the way.
std::string unquote(const std::string& quoted, const std::string& original) {
  const std::string why = shown(original) + " -> " + shown(quoted);
  PLEXARO_FUZZ_CHECK(quoted.size() >= 2, why);
  const char quote = quoted.front();
  PLEXARO_FUZZ_CHECK(quote == '\'' || quote == '"', why);
  PLEXARO_FUZZ_CHECK(quoted.back() == quote, why);
  const std::u32string body = text::to_u32(std::string_view(quoted).substr(1, quoted.size() - 2));
  std::u32string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char32_t c = body[i];
    if (c != U'\\') {
      PLEXARO_FUZZ_CHECK(c != static_cast<char32_t>(quote), why);
      PLEXARO_FUZZ_CHECK(text::is_printable(c), why);
      out += c;
      continue;
    }
    PLEXARO_FUZZ_CHECK(i + 1 < body.size(), why);
    const char32_t kind = body[++i];
    if (kind == U'n') {
      out += U'\n';
    } else if (kind == U'r') {
      out += U'\r';
    } else if (kind == U't') {
      out += U'\t';
    } else if (kind == U'\\' || kind == static_cast<char32_t>(quote)) {
      out += kind;
    } else {
      const int width = kind == U'x' ? 2 : kind == U'u' ? 4 : kind == U'U' ? 8 : 0;
      PLEXARO_FUZZ_CHECK(width > 0 && i + static_cast<std::size_t>(width) < body.size(), why);
      char32_t value = 0;
      for (int k = 0; k < width; ++k) {
        const char32_t digit = body[++i];
        const int v = digit < 0x80 ? hex_value(static_cast<char>(digit)) : -1;
        PLEXARO_FUZZ_CHECK(v >= 0, why);
        value = value * 16 + static_cast<char32_t>(v);
      }
      // The shortest of the three forms, and only for what cannot be shown as itself.
      const int shortest = value < 0x100 ? 2 : value < 0x10000 ? 4 : 8;
      PLEXARO_FUZZ_CHECK(width == shortest, why);
      PLEXARO_FUZZ_CHECK(!text::is_printable(value), why);
      PLEXARO_FUZZ_CHECK(value != U'\n' && value != U'\r' && value != U'\t', why);
      out += value;
    }
  }
  return text::to_utf8(out);
}

void check_item(const std::string& item) {
  const std::string quoted = text::quote_text(item);
  PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(quoted), shown(item));
  const std::string decoded = text::to_utf8(text::to_u32(item));
  PLEXARO_FUZZ_CHECK(unquote(quoted, item) == decoded, shown(item) + " -> " + shown(quoted));

  const bool has_single = item.find('\'') != std::string::npos;
  const bool has_double = item.find('"') != std::string::npos;
  PLEXARO_FUZZ_CHECK(quoted.front() == (has_single && !has_double ? '"' : '\''), shown(item));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string whole(reinterpret_cast<const char*>(data), size);

  const std::string round = text::to_utf8(text::to_u32(whole));
  PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(round), shown(whole));
  if (plexaro::fuzz::is_valid_utf8(whole)) {
    PLEXARO_FUZZ_CHECK(round == whole, shown(whole) + " -> " + shown(round));
  }
  check_item(whole);
  PLEXARO_FUZZ_CHECK(text::valid_utf8(whole) == round, shown(whole));
  for (const bool keep_line_feeds : {false, true}) {
    const std::string escaped = text::escape_control_characters(whole, keep_line_feeds);
    PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(escaped), shown(whole));
    for (const char32_t c : text::to_u32(escaped)) {
      const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
      PLEXARO_FUZZ_CHECK(!control || (keep_line_feeds && c == U'\n'),
                         shown(whole) + " -> " + shown(escaped));
    }
  }

  // The same bytes cut at every NUL as the items of a list.
  plexaro::fuzz::Input in(data, size);
  std::vector<std::string> items;
  std::vector<std::int64_t> numbers;
  while (!in.empty() && items.size() < 64) {
    items.emplace_back(in.text('\0'));
    std::uint64_t n = 0;
    for (const char c : items.back()) n = n * 31 + static_cast<unsigned char>(c);
    numbers.push_back(static_cast<std::int64_t>(n));
  }
  std::string expected = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) expected += ", ";
    expected += text::quote_text(items[i]);
  }
  expected += "]";
  PLEXARO_FUZZ_CHECK(text::list_text(items) == expected, shown(whole));

  // Numbers read back from their list in order.
  const std::string listed = text::list_text(numbers);
  PLEXARO_FUZZ_CHECK(listed.front() == '[' && listed.back() == ']', listed);
  std::vector<std::int64_t> back;
  const char* p = listed.data() + 1;
  const char* end = listed.data() + listed.size() - 1;
  while (p < end) {
    std::int64_t value = 0;
    const auto result = std::from_chars(p, end, value);
    PLEXARO_FUZZ_CHECK(result.ec == std::errc(), listed);
    back.push_back(value);
    p = result.ptr;
    if (p < end) {
      PLEXARO_FUZZ_CHECK(end - p > 2 && p[0] == ',' && p[1] == ' ', listed);
      p += 2;
    }
  }
  PLEXARO_FUZZ_CHECK(back == numbers, listed);
  return 0;
}
