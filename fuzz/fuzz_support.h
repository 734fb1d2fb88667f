// Helpers shared by the fuzz targets: a reader that turns the fuzzer's bytes into values, a
// strict UTF-8 check, and the check that fails a run.
//
// A failed check throws CheckFailure: under libFuzzer the uncaught exception aborts and the input
// is kept as a crash; in the regression test the exception reaches the test, which names the
// input. Targets catch only the errors the function under test documents, so anything else
// (std::bad_alloc, std::out_of_range, a failed check) surfaces as a finding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plexaro::fuzz {

class CheckFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line,
                                      const std::string& detail) {
  std::string message =
      std::string(file) + ":" + std::to_string(line) + ": check failed: " + condition;
  if (!detail.empty()) message += " (" + detail + ")";
  throw CheckFailure(message);
}

// A printable form of bytes for check messages: ASCII as itself, the rest as \xNN.
inline std::string shown(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : bytes.substr(0, 200)) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      out += ch;
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 0xF];
    }
  }
  if (bytes.size() > 200) out += "...";
  return out + "\"";
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
inline bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length;
    char32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      c = (c << 6) | (cont & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Consumes the fuzzer's bytes front to back; once they run out every read gives zero or empty.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return pos_ >= bytes_.size(); }

  std::uint8_t byte() { return empty() ? 0 : static_cast<std::uint8_t>(bytes_[pos_++]); }

  bool flag() { return (byte() & 1) != 0; }

  // A raw 8-byte value (every bit pattern, NaN and infinities included).
  template <typename T>
  T raw() {
    unsigned char buffer[sizeof(T)] = {};
    const std::size_t n = std::min(sizeof(T), bytes_.size() - std::min(pos_, bytes_.size()));
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
  }

  // A small signed number most of the time, any 64-bit value now and then, so that both the
  // ordinary paths and the edges of the range are reached.
  std::int64_t number() {
    const std::uint8_t kind = byte();
    if (kind < 200) return static_cast<std::int64_t>(byte()) - 64;
    if (kind < 240) return static_cast<std::int16_t>(raw<std::uint16_t>());
    return raw<std::int64_t>();
  }

  // Bytes up to the next `separator` (not included) or the end.
  std::string_view text(char separator = '\0') {
    if (empty()) return {};
    const std::size_t end = bytes_.find(separator, pos_);
    const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
    const std::string_view part = bytes_.substr(pos_, stop - pos_);
    pos_ = stop == bytes_.size() ? stop : stop + 1;
    return part;
  }

  std::string_view rest() {
    const std::string_view part = empty() ? std::string_view{} : bytes_.substr(pos_);
    pos_ = bytes_.size();
    return part;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace plexaro::fuzz

#define PLEXARO_FUZZ_CHECK(condition, detail)                                                \
  do {                                                                                       \
    if (!(condition)) ::plexaro::fuzz::check_failed(#condition, __FILE__, __LINE__, detail); \
  } while (0)
