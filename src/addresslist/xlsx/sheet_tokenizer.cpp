// Our own reading of a sheet part (and of the shared strings), straight from the inflated bytes
// into the handler.
//
// Expat spends most of a large sheet's time on generality that these parts never use. This
// tokenizer knows only what writers put into them: elements, attributes in either quoting,
// text, the five predefined entities and character references, an XML declaration in UTF-8.
// It checks everything that makes such a document well-formed and gives the handler exactly the
// events expat would give it (names without their prefix, attribute values normalised, line ends
// folded). Whatever lies outside that (a comment, a processing instruction, CDATA, a document
// type, another encoding, a name beyond ASCII, any fault of the part, the handler's own objections
// included) makes it give up, and the part is read again by expat, which then decides the
// cells and words every error. Giving up is an outcome that every step hands back, not an
// exception: what a fault of our own throws is not taken for it (see tokenize_with).
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "addresslist/xlsx/shared_strings_handler.h"
#include "addresslist/xlsx/sheet_handler.h"
#include "text/text.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

// Where the buffer starts; it grows only for a tag longer than what it holds.
constexpr std::size_t kChunk = 64 * 1024;
// More attributes than any writer puts on one element: give such an element to expat.
constexpr std::size_t kMaxAttributes = 64;
// A tag that does not fit this is left to expat, which streams it (text never needs to fit).
constexpr std::size_t kMaxConstruct = 64u << 20;

// What each byte may be, looked up once per byte on the hot paths.
enum : std::uint8_t {
  kSpace = 1,       // white space
  kNameStart = 2,   // may start a name (ASCII only; ':' is taken apart)
  kName = 4,        // may go on in a name
  kPlainText = 8,   // stands for itself in text: ASCII, allowed, not '<', '&', ']' or CR
  kPlainValue = 16  // stands for itself in a quoted value: the same less the quotes and white
                    // space (which values fold), '<' and '&'
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t k = 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') k |= kSpace;
    if (letter) k |= kNameStart | kName;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') k |= kName;
    if (((c >= 0x20 && c < 0x80) || c == '\t' || c == '\n') && c != '<' && c != '&' && c != ']') {
      k |= kPlainText;
    }
    if (c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != '"' && c != '\'') k |= kPlainValue;
    table[static_cast<std::size_t>(c)] = k;
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

bool has(char c, std::uint8_t k) { return (kClasses[static_cast<unsigned char>(c)] & k) != 0; }
bool is_space(char c) { return has(c, kSpace); }
bool is_name_start(char c) { return has(c, kNameStart); }
bool is_name_char(char c) { return has(c, kName); }

// What a step over the buffer came to: its construct taken, short of bytes that the next read
// brings, or outside our ground, where the part goes to expat.
enum class Step : std::uint8_t { Taken, Short, HandOver };

// reference()'s answers besides a length.
constexpr int kCut = -1;      // may be cut short by the end of the bytes at hand
constexpr int kForeign = -2;  // not ours: the part goes to expat

// Length of the UTF-8 sequence at p (within [p, end)) when it encodes a character that XML
// allows; 0 when it does not; -1 when it may be cut short by the end of the bytes at hand.
int xml_char_length(const char* p, const char* end) {
  const auto b = static_cast<unsigned char>(*p);
  if (b < 0x80) return (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') ? 1 : 0;
  int length;
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (end - p < length) return -1;
  for (int k = 1; k < length; ++k) {
    const auto cont = static_cast<unsigned char>(p[k]);
    if ((cont & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cont & 0x3F);
  }
  if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) || c > 0x10FFFF ||
      (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
    return 0;
  }
  return length;
}

// The reference at p ('&'), within [p, end): its length, or kCut. Writes the character's UTF-8
// to `out` and its length to `out_length`. Anything but a predefined entity or a reference to a
// character XML allows is kForeign.
int reference(const char* p, const char* end, char* out, int& out_length) {
  const char* semi =
      static_cast<const char*>(std::memchr(p, ';', std::min<std::ptrdiff_t>(end - p, 12)));
  if (semi == nullptr) return end - p < 12 ? kCut : kForeign;
  const std::string_view body(p + 1, static_cast<std::size_t>(semi - p - 1));
  char c = 0;
  if (body == "lt") {
    c = '<';
  } else if (body == "gt") {
    c = '>';
  } else if (body == "amp") {
    c = '&';
  } else if (body == "quot") {
    c = '"';
  } else if (body == "apos") {
    c = '\'';
  }
  if (c != 0) {
    out[0] = c;
    out_length = 1;
    return static_cast<int>(semi - p + 1);
  }
  if (body.size() < 2 || body[0] != '#') return kForeign;
  char32_t value = 0;
  const bool hex = body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return kForeign;
  for (const char d : digits) {
    unsigned v;
    if (d >= '0' && d <= '9') {
      v = static_cast<unsigned>(d - '0');
    } else if (hex && d >= 'a' && d <= 'f') {
      v = static_cast<unsigned>(d - 'a' + 10);
    } else if (hex && d >= 'A' && d <= 'F') {
      v = static_cast<unsigned>(d - 'A' + 10);
    } else {
      return kForeign;
    }
    value = value * (hex ? 16 : 10) + v;
  }
  const bool allowed = value == 0x9 || value == 0xA || value == 0xD ||
                       (value >= 0x20 && value <= 0xD7FF) || (value >= 0xE000 && value <= 0xFFFD) ||
                       (value >= 0x10000 && value <= 0x10FFFF);
  if (!allowed) return kForeign;
  out_length = static_cast<int>(text::put_utf8(out, value) - out);
  return static_cast<int>(semi - p + 1);
}

// Handler: on_start, on_end and on_text as SaxHandler has them, and its collect_text.
template <class Handler>
class Tokenizer {
 public:
  Tokenizer(const ReadBytes& read, Handler& handler) : read_(read), handler_(handler) {}

  // True when the whole part was read; false when it goes to expat.
  bool run() {
    fill();
    if (!prolog()) return false;
    for (;;) {
      if (pos_ == fill_ && !more()) break;
      if (buffer_[pos_] == '<') {
        if constexpr (kTakesCells) {
          if (number_cell() || plain_cell()) continue;
        }
        if constexpr (kTakesItems) {
          if (plain_item()) continue;
        }
        const Step step = tag();
        if (step == Step::HandOver || (step == Step::Short && !more())) return false;
      } else if (!text()) {
        return false;
      }
      if (done_) break;
    }
    return done_ && epilog();
  }

 private:
  // Moves what is left to the front and reads more behind it, growing the buffer when a single
  // construct fills it; false at the end of the part, and for a construct past kMaxConstruct,
  // which then stays unfinished and so goes to expat.
  bool more() {
    if (eof_) return false;
    if (pos_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, fill_ - pos_);
      fill_ -= pos_;
      pos_ = 0;
    }
    if (fill_ == capacity_) {
      if (capacity_ >= kMaxConstruct) return false;
      std::unique_ptr<char[]> bigger(new char[capacity_ * 2]);
      std::memcpy(bigger.get(), buffer_.get(), fill_);
      buffer_ = std::move(bigger);
      capacity_ *= 2;
    }
    const std::size_t got = read_(buffer_.get() + fill_, capacity_ - fill_);
    if (got == 0) {
      eof_ = true;
      return false;
    }
    fill_ += got;
    return true;
  }

  void fill() {
    buffer_.reset(new char[kChunk]);
    capacity_ = kChunk;
    // Enough for the XML declaration.
    while (fill_ < 4096 && more()) {
    }
  }

  std::string_view at() const { return std::string_view(buffer_.get() + pos_, fill_ - pos_); }

  // A UTF-8 byte-order mark, an XML declaration in UTF-8, white space, up to the root's '<'.
  bool prolog() {
    std::string_view s = at();
    if (s.starts_with("\xEF\xBB\xBF")) {
      pos_ += 3;
      s.remove_prefix(3);
    }
    if (s.starts_with("<?") && !declaration()) return false;
    skip_space_to_markup();
    while (fill_ - pos_ < 2) {
      if (!more()) return false;
    }
    return buffer_[pos_] == '<' && is_name_start(buffer_[pos_ + 1]);
  }

  // <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"] ?>, in that order.
  bool declaration() {
    const char* begin = buffer_.get() + pos_;
    const char* end = buffer_.get() + fill_;
    const char* close = nullptr;
    for (const char* p = begin; p + 1 < end; ++p) {
      if (p[0] == '?' && p[1] == '>') {
        close = p;
        break;
      }
    }
    if (close == nullptr) return false;
    std::string_view d(begin + 2, static_cast<std::size_t>(close - begin - 2));
    if (!d.starts_with("xml") || d.size() < 4 || !is_space(d[3])) return false;
    d.remove_prefix(3);
    bool ours = true;
    // The value of the pseudo-attribute `name` ("\0" when empty; empty when absent); clears
    // `ours` when it is written in a way we leave to expat, or missing though `required`.
    const auto pseudo = [&d, &ours](std::string_view name, bool required) -> std::string_view {
      const auto foreign = [&ours] {
        ours = false;
        return std::string_view();
      };
      std::size_t i = 0;
      while (i < d.size() && is_space(d[i])) ++i;
      if (i == 0 || d.substr(i, name.size()) != name) {
        return required ? foreign() : std::string_view();
      }
      i += name.size();
      while (i < d.size() && is_space(d[i])) ++i;
      if (i >= d.size() || d[i] != '=') return foreign();
      ++i;
      while (i < d.size() && is_space(d[i])) ++i;
      if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) return foreign();
      const std::size_t close_quote = d.find(d[i], i + 1);
      if (close_quote == std::string_view::npos) return foreign();
      const std::string_view value = d.substr(i + 1, close_quote - i - 1);
      d.remove_prefix(close_quote + 1);
      return value.empty() ? std::string_view("\0", 1) : value;
    };
    if (pseudo("version", true) != "1.0") return false;
    const std::string_view encoding = pseudo("encoding", false);
    if (!ours) return false;
    if (!encoding.empty()) {
      if (encoding.size() != 5) return false;
      const char* utf8 = "utf-8";
      for (std::size_t k = 0; k < 5; ++k) {
        const char c = encoding[k];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != utf8[k]) return false;
      }
    }
    const std::string_view standalone = pseudo("standalone", false);
    if (!ours) return false;
    if (!standalone.empty() && standalone != "yes" && standalone != "no") return false;
    for (const char c : d) {
      if (!is_space(c)) return false;
    }
    pos_ = static_cast<std::size_t>(close + 2 - buffer_.get());
    return true;
  }

  void skip_space_to_markup() {
    for (;;) {
      while (pos_ < fill_ && is_space(buffer_[pos_])) ++pos_;
      if (pos_ < fill_ || !more()) return;
    }
  }

  // After the root: white space only.
  bool epilog() {
    skip_space_to_markup();
    return pos_ == fill_;
  }

  // A start, end or empty-element tag at pos_; Short when it is not all in the buffer yet.
  Step tag() {
    char* const base = buffer_.get();
    const char* p = base + pos_ + 1;
    const char* const end = base + fill_;
    if (p >= end) return Step::Short;
    if (*p == '/') return end_tag();
    if (!is_name_start(*p)) return Step::HandOver;  // comments, CDATA, processing instructions too
    const char* name_begin = p;
    const char* local = p;
    if (const Step step = name(p, end, local); step != Step::Taken) return step;
    const char* name_end = p;
    // Attributes: [key begin, key end, value begin, value end) as offsets, values decoded later.
    std::size_t count = 0;
    bool needs_decode[kMaxAttributes];
    for (;;) {
      const char* before_space = p;
      while (p < end && is_space(*p)) ++p;
      if (p >= end) return Step::Short;
      if (*p == '>' || *p == '/') break;
      if (p == before_space) return Step::HandOver;  // attributes need white space before them
      if (!is_name_start(*p)) return Step::HandOver;
      if (count == kMaxAttributes) return Step::HandOver;
      Attribute& a = attributes_[count];
      a.key = p - base;
      const char* ignored = nullptr;
      if (const Step step = name(p, end, ignored); step != Step::Taken) return step;
      a.key_end = p - base;
      while (p < end && is_space(*p)) ++p;
      if (p >= end) return Step::Short;
      if (*p != '=') return Step::HandOver;
      ++p;
      while (p < end && is_space(*p)) ++p;
      if (p >= end) return Step::Short;
      const char quote = *p;
      if (quote != '"' && quote != '\'') return Step::HandOver;
      ++p;
      a.value = p - base;
      bool decode = false;
      for (;;) {
        if (p >= end) return Step::Short;
        const char c = *p;
        if (has(c, kPlainValue)) {
          ++p;
          continue;
        }
        if (c == quote) break;
        if (c == '<') return Step::HandOver;
        if (c == '"' || c == '\'') {
          ++p;  // the other quote
          continue;
        }
        if (c == '&') {
          char scratch[4];
          int length = 0;
          const int used = reference(p, end, scratch, length);
          if (used < 0) return used == kCut ? Step::Short : Step::HandOver;
          p += used;
          decode = true;
          continue;
        }
        const int length = xml_char_length(p, end);
        if (length < 0) return Step::Short;
        if (length == 0) return Step::HandOver;
        if (c == '\t' || c == '\n' || c == '\r') decode = true;
        p += length;
      }
      a.value_end = p - base;
      needs_decode[count] = decode;
      ++p;
      ++count;
    }
    bool empty = false;
    if (*p == '/') {
      if (p + 1 >= end) return Step::Short;
      if (p[1] != '>') return Step::HandOver;
      empty = true;
      ++p;
    }
    // The whole tag is here: it is consumed now, and its bytes may be rewritten in place.
    pos_ = static_cast<std::size_t>(p + 1 - base);
    for (std::size_t i = 0; i < count; ++i) {
      const Attribute& a = attributes_[i];
      const std::string_view key(base + a.key, static_cast<std::size_t>(a.key_end - a.key));
      for (std::size_t k = 0; k < i; ++k) {
        const Attribute& b = attributes_[k];
        if (std::string_view(base + b.key, static_cast<std::size_t>(b.key_end - b.key)) == key) {
          return Step::HandOver;  // a repeated attribute is a fault
        }
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      Attribute& a = attributes_[i];
      if (needs_decode[i])
        a.value_end = a.value + decode_attribute(base + a.value, base + a.value_end);
    }
    const std::string_view full(name_begin, static_cast<std::size_t>(name_end - name_begin));
    const std::string_view local_part(local, static_cast<std::size_t>(name_end - local));
    if constexpr (kTakesViews) {
      for (std::size_t i = 0; i < count; ++i) {
        const Attribute& a = attributes_[i];
        views_[i] = {
            std::string_view(base + a.key, static_cast<std::size_t>(a.key_end - a.key)),
            std::string_view(base + a.value, static_cast<std::size_t>(a.value_end - a.value))};
      }
      handler_.on_start_views(local_part, views_, count);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        const Attribute& a = attributes_[i];
        base[a.key_end] = '\0';
        base[a.value_end] = '\0';
        pointers_[2 * i] = base + a.key;
        pointers_[2 * i + 1] = base + a.value;
      }
      pointers_[2 * count] = nullptr;
      handler_.on_start(local_part, pointers_);
    }
    if (empty) {
      handler_.on_end(local_part);
      if (open_.empty()) done_ = true;
    } else {
      open_.emplace_back(names_.size(), full.size());
      names_.append(full);
    }
    return Step::Taken;
  }

  // Nearly every element of a sheet is a cell written the one way writers write it:
  // <c r="B7" s="1" t="s"><v>12</v></c>, <c r="B7" t="inlineStr"><is><t>Spot</t></is></c>,
  // <c r="B7"/> or <c r="B7"></c>. Such a cell, whole in the buffer, with single spaces, names
  // without a prefix, values and text that need no decoding, is matched in one pass and handed
  // to the handler whole, to the same effect as the events of tag() and text(). Anything else,
  // or a cell cut by the buffer's end, returns false before the handler has seen any of it, and
  // the general path reads it from the same place.
  bool plain_cell() {
    if (open_.empty()) return false;
    const char* const base = buffer_.get();
    const char* p = base + pos_;
    const char* const end = base + fill_;
    constexpr std::size_t kMaxCellAttributes = 8;
    if (end - p < 4 || p[1] != 'c' || p[2] != ' ') return false;
    p += 2;
    std::size_t count = 0;
    while (p < end && *p == ' ') {
      ++p;
      if (count == kMaxCellAttributes || p >= end || !is_name_start(*p)) return false;
      const char* key = p;
      ++p;
      while (p < end && is_name_char(*p)) ++p;
      if (end - p < 2 || p[0] != '=' || p[1] != '"') return false;
      const std::string_view name(key, static_cast<std::size_t>(p - key));
      for (std::size_t k = 0; k < count; ++k) {
        if (views_[k].key == name) return false;
      }
      p += 2;
      const char* value = p;
      while (p < end && has(*p, kPlainValue)) ++p;
      if (p >= end || *p != '"') return false;
      views_[count++] = {name, std::string_view(value, static_cast<std::size_t>(p - value))};
      ++p;
    }
    if (p >= end) return false;
    const char* text = nullptr;
    const char* text_end = nullptr;
    bool inline_text = false;
    if (*p == '/') {
      if (end - p < 2 || p[1] != '>') return false;
      p += 2;
    } else if (*p == '>') {
      ++p;
      if (end - p >= 4 && std::memcmp(p, "</c>", 4) == 0) {
        p += 4;
      } else if (end - p >= 3 && std::memcmp(p, "<v>", 3) == 0) {
        p += 3;
        text = p;
        while (p < end && has(*p, kPlainText)) ++p;
        text_end = p;
        if (end - p < 8 || std::memcmp(p, "</v></c>", 8) != 0) return false;
        p += 8;
      } else if (end - p >= 7 && std::memcmp(p, "<is><t>", 7) == 0) {
        inline_text = true;
        p += 7;
        text = p;
        if (!skip_plain_text(p, end)) return false;
        text_end = p;
        if (end - p < 13 || std::memcmp(p, "</t></is></c>", 13) != 0) return false;
        p += 13;
      } else {
        return false;
      }
    } else {
      return false;
    }
    pos_ = static_cast<std::size_t>(p - base);
    using Body = SheetHandler::CellBody;
    handler_.on_plain_cell(views_, count,
                           text == nullptr ? Body::None
                           : inline_text   ? Body::Inline
                                           : Body::Value,
                           std::string_view(text, static_cast<std::size_t>(text_end - text)));
    return true;
  }

  // The commonest cell of all, a number as writers write it: <c r="B7"><v>12</v></c>, perhaps
  // with s="1" and t="n" after the reference. Its reference, style and digits go to the handler,
  // which takes them to the same effect as plain_cell's or declines them before anything else.
  bool number_cell() {
    if (open_.empty()) return false;
    const char* const base = buffer_.get();
    const char* p = base + pos_;
    const char* const end = base + fill_;
    constexpr std::string_view kStart = "<c r=\"", kStyle = " s=\"", kNumberType = " t=\"n\"";
    constexpr std::string_view kValue = "><v>", kEnd = "</v></c>";
    const auto skip = [&p, end](std::string_view literal) {
      if (static_cast<std::size_t>(end - p) < literal.size() ||
          std::memcmp(p, literal.data(), literal.size()) != 0) {
        return false;
      }
      p += literal.size();
      return true;
    };
    const auto digits = [&p, end] {
      const char* const from = p;
      while (p < end && static_cast<unsigned char>(*p - '0') <= 9) ++p;
      return std::string_view(from, static_cast<std::size_t>(p - from));
    };
    if (!skip(kStart)) return false;
    const char* const ref = p;
    while (p < end && static_cast<unsigned char>(*p - 'A') <= 'Z' - 'A') ++p;
    digits();
    const std::string_view reference(ref, static_cast<std::size_t>(p - ref));
    if (!skip("\"")) return false;
    std::string_view style;
    if (skip(kStyle)) {
      style = digits();
      if (!skip("\"")) return false;
    }
    skip(kNumberType);
    if (!skip(kValue)) return false;
    const std::string_view value = digits();
    if (!skip(kEnd) || !handler_.on_number_cell(reference, style, value)) return false;
    pos_ = static_cast<std::size_t>(p - base);
    return true;
  }

  // The same for the one way writers write a shared string: <si><t>Spot</t></si>.
  bool plain_item() {
    if (open_.empty()) return false;
    const char* const base = buffer_.get();
    const char* p = base + pos_;
    const char* const end = base + fill_;
    if (end - p < 7 || std::memcmp(p, "<si><t>", 7) != 0) return false;
    p += 7;
    const char* const text = p;
    if (!skip_plain_text(p, end)) return false;
    const char* const text_end = p;
    if (end - p < 9 || std::memcmp(p, "</t></si>", 9) != 0) return false;
    pos_ = static_cast<std::size_t>(p + 9 - base);
    handler_.on_plain_item(std::string_view(text, static_cast<std::size_t>(text_end - text)));
    return true;
  }

  // Past text that needs no decoding: plain ASCII and well-formed UTF-8. False for a byte that
  // is not UTF-8, or a character cut by the buffer's end.
  static bool skip_plain_text(const char*& p, const char* end) {
    while (p < end) {
      if (has(*p, kPlainText)) {
        ++p;
      } else if (static_cast<unsigned char>(*p) >= 0x80) {
        const int length = xml_char_length(p, end);
        if (length <= 0) return false;
        p += length;
      } else {
        break;
      }
    }
    return true;
  }

  Step end_tag() {
    char* const base = buffer_.get();
    const char* p = base + pos_ + 2;
    const char* const end = base + fill_;
    if (p >= end) return Step::Short;
    if (!is_name_start(*p)) return Step::HandOver;
    const char* name_begin = p;
    const char* local = p;
    if (const Step step = name(p, end, local); step != Step::Taken) return step;
    const char* name_end = p;
    while (p < end && is_space(*p)) ++p;
    if (p >= end) return Step::Short;
    if (*p != '>') return Step::HandOver;
    const std::string_view full(name_begin, static_cast<std::size_t>(name_end - name_begin));
    if (open_.empty()) return Step::HandOver;
    const auto [offset, length] = open_.back();
    if (length != full.size()) return Step::HandOver;
    for (std::size_t k = 0; k < length; ++k) {
      if (names_[offset + k] != full[k]) return Step::HandOver;
    }
    pos_ = static_cast<std::size_t>(p + 1 - base);
    open_.pop_back();
    names_.resize(offset);
    handler_.on_end(std::string_view(local, static_cast<std::size_t>(name_end - local)));
    if (open_.empty()) done_ = true;
    return Step::Taken;
  }

  // An ASCII name with at most one colon inside; `local` is set past it. Short when the name
  // may go on past the bytes at hand.
  static Step name(const char*& p, const char* end, const char*& local) {
    local = p;
    ++p;
    bool colon = false;
    for (;;) {
      while (p < end && is_name_char(*p)) ++p;
      if (p >= end) return Step::Short;
      if (*p != ':') break;
      if (colon) return Step::HandOver;
      colon = true;
      ++p;
      if (p >= end) return Step::Short;
      if (!is_name_start(*p)) return Step::HandOver;
      local = p;
      ++p;
    }
    if (static_cast<unsigned char>(*p) >= 0x80)
      return Step::HandOver;  // a name beyond ASCII is expat's
    return Step::Taken;
  }

  // Folds white space and references of an attribute value in place, as expat does: each tab,
  // line feed, carriage return or CR LF pair becomes one space; a reference becomes its
  // character, unfolded (tag() has checked every reference). Returns the new length.
  static std::ptrdiff_t decode_attribute(char* begin, char* end) {
    char* out = begin;
    for (char* p = begin; p < end;) {
      const char c = *p;
      if (c == '&') {
        char scratch[4];
        int length = 0;
        p += reference(p, end, scratch, length);
        std::memcpy(out, scratch, static_cast<std::size_t>(length));
        out += length;
      } else if (c == '\r') {
        *out++ = ' ';
        p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
      } else if (c == '\t' || c == '\n') {
        *out++ = ' ';
        ++p;
      } else {
        *out++ = c;
        ++p;
      }
    }
    return out - begin;
  }

  // Character data up to the next '<' (or as far as the buffer holds it whole), checked and,
  // while the handler collects text, handed to it with references and line ends resolved; false
  // when the part goes to expat.
  bool text() {
    // Before the root the prolog took the white space; after it, epilog does.
    if (open_.empty()) return false;
    const char* const base = buffer_.get();
    const char* p = base + pos_;
    const char* const end = base + fill_;
    const bool collect = handler_.collect_text;
    const char* run = p;  // start of the bytes not yet handed to the handler
    const auto flush = [&](const char* upto) {
      if (collect && upto > run) {
        handler_.on_text(std::string_view(run, static_cast<std::size_t>(upto - run)));
      }
    };
    while (p < end) {
      const char c = *p;
      if (has(c, kPlainText)) {
        ++p;
        continue;
      }
      if (c == '<') break;
      if (c == ']') {
        if (end - p < 3) break;
        if (p[1] == ']' && p[2] == '>') return false;
        ++p;
        continue;
      }
      if (c == '&') {
        char scratch[4];
        int length = 0;
        const int used = reference(p, end, scratch, length);
        if (used == kForeign) return false;
        if (used == kCut) break;
        flush(p);
        if (collect) handler_.on_text(std::string_view(scratch, static_cast<std::size_t>(length)));
        p += used;
        run = p;
        continue;
      }
      if (c == '\r') {
        if (end - p < 2) break;
        flush(p);
        if (collect) handler_.on_text("\n");
        p += p[1] == '\n' ? 2 : 1;
        run = p;
        continue;
      }
      const int length = xml_char_length(p, end);
      if (length < 0) break;
      if (length == 0) return false;
      p += length;
    }
    flush(p);
    const std::size_t consumed = static_cast<std::size_t>(p - base) - pos_;
    pos_ = static_cast<std::size_t>(p - base);
    // Stopped short of a construct that the next bytes complete.
    if (consumed == 0 || pos_ == fill_ || buffer_[pos_] != '<') return more();
    return true;
  }

  struct Attribute {
    std::ptrdiff_t key, key_end, value, value_end;
  };
  // A handler that takes attributes with their lengths is spared terminating and measuring them.
  static constexpr bool kTakesViews = requires(Handler & h, const AttributeView* v) {
    h.on_start_views(std::string_view(), v, std::size_t{0});
  };
  // A handler that takes a plain shared string whole is spared its four events.
  static constexpr bool kTakesItems = requires(Handler & h) {
    h.on_plain_item(std::string_view());
  };
  // A handler that takes a plain cell whole is spared its five events.
  static constexpr bool kTakesCells = requires(Handler & h, const AttributeView* v) {
    h.on_plain_cell(v, std::size_t{0}, SheetHandler::CellBody::None, std::string_view());
  };

  const ReadBytes& read_;
  Handler& handler_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
  std::size_t fill_ = 0;
  bool eof_ = false;
  bool done_ = false;
  Attribute attributes_[kMaxAttributes];
  const char* pointers_[2 * kMaxAttributes + 1];
  AttributeView views_[kMaxAttributes];
  std::string names_;  // the open elements' names, end to end
  std::vector<std::pair<std::size_t, std::size_t>> open_;
};

// A fault of our own in the tokenizer or a handler (a bug: what a part holds never throws
// anything else) is not taken for a hand-over. A debug or fuzz build lets it out to be seen; a
// release build hands the part over, since expat reads every part on its own and so still reads
// this one right.
#if !defined(NDEBUG) || defined(PLEXARO_FUZZING)
constexpr bool kLetOwnFaultsOut = true;
#else
constexpr bool kLetOwnFaultsOut = false;
#endif

template <class Handler>
bool tokenize_with(const ReadBytes& read, Handler& handler) {
  try {
    return Tokenizer<Handler>(read, handler).run();
  } catch (const WorkbookError&) {
    // A guard of the stream: expat meets it again and words it.
  } catch (const PartFault&) {
    // The handler's objection: the same.
  } catch (const std::bad_alloc&) {
    // Memory ran out, perhaps for a buffer that expat, which streams, does without.
  } catch (...) {
    if constexpr (kLetOwnFaultsOut) throw;
  }
  return false;
}

}  // namespace

bool tokenize_sheet(const ReadBytes& read, SheetHandler& handler) {
  return tokenize_with(read, handler);
}

bool tokenize_shared_strings_part(const ReadBytes& read, SharedStringsHandler& handler) {
  return tokenize_with(read, handler);
}

}  // namespace plexaro::addresslist::xlsx::detail
