// The workbook-wide parts that sheets lean on: shared strings (rich text without its phonetic
// runs) and the cell formats that make a number a date or a time.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/shared_strings_handler.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

// Turns the shared-strings and styles parts into tables that cells look up by position. Start and
// end events steer the handlers: SharedStringsHandler gathers an item's runs in current_ and
// stores one entry when the item closes, while StylesHandler notes custom format codes and the
// format id of each xf, which finish() joins into one date flag per xf. read_shared_strings()
// first tries the tokenizer and falls back to expat with a fresh handler. Numeric attributes must
// be decimal digits from end to end, or the given fallback is used.
std::uint32_t to_u32(const char* text, std::uint32_t fallback) {
  if (text == nullptr) return fallback;
  std::uint32_t value = 0;
  const char* end = text + std::char_traits<char>::length(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  return (ec == std::errc() && ptr == end) ? value : fallback;
}

}  // namespace

void SharedStringsHandler::on_start(std::string_view name, const char** attributes) {
  if (name == "si") {
    in_item_ = true;
    phonetic_depth_ = 0;
    current_.clear();
  } else if (!in_item_) {
    // A missing or unreadable uniqueCount reads as 0 and reserves nothing; 5000000 is cut to
    // 1048576, and the vector still grows beyond that if the items really come.
    if (name == "sst") {
      // The count is only a hint; a hostile one must not make us reserve gigabytes.
      result_->items.reserve(
          std::min<std::uint32_t>(to_u32(attribute(attributes, "uniqueCount"), 0), 1u << 20));
    }
  } else if (name == "rPh") {
    ++phonetic_depth_;
  } else if (name == "t" && phonetic_depth_ == 0) {
    // on_text() appends without any check, so it is this flag that has to hold back phonetic text
    // and the white space between elements.
    collect_text = true;
  }
}

void SharedStringsHandler::on_end(std::string_view name) {
  if (name == "t") {
    collect_text = false;
  } else if (name == "rPh") {
    --phonetic_depth_;
  } else if (name == "si" && in_item_) {
    in_item_ = false;
    // An item without text is added as an empty string: cells refer to items by position, and
    // leaving one out would shift all later indexes.
    add(current_);
  }
}

void SharedStringsHandler::on_plain_item(std::string_view text) {
  // The text goes to add() without passing through current_; these resets make sure no open item
  // or run affects what comes next.
  in_item_ = false;
  phonetic_depth_ = 0;
  collect_text = false;
  current_.clear();
  add(text);
}

// Most texts hold no escape: those are stored as they stand, without a copy first.
void SharedStringsHandler::add(std::string_view text) {
  // An escape begins with an underscore, so a text without one cannot hold any. A text like a_b
  // takes the copying branch too, as decode_escapes() works in place and needs a string of its
  // own.
  if (text.find('_') != std::string_view::npos) {
    std::string decoded(text);
    decode_escapes(decoded);
    result_->items.push_back(result_->pool.store(decoded));
  } else {
    result_->items.push_back(result_->pool.store(text));
  }
}

namespace {

// numFmt and xf elements also occur in other sections of a styles part, such as differential
// formats and cellStyleXfs. The two flags limit the handler to the sections that cell styles point
// into.
class StylesHandler : public SaxHandler {
 public:
  void on_start(std::string_view name, const char** attributes) override {
    if (name == "numFmts") {
      in_formats_ = true;
    } else if (name == "cellXfs") {
      in_cell_xfs_ = true;
    } else if (name == "numFmt" && in_formats_) {
      const char* code = attribute(attributes, "formatCode");
      // A numFmt without a code is recorded as no date, and since finish() asks this map first,
      // that also overrides a built-in meaning of the same id.
      custom_[to_u32(attribute(attributes, "numFmtId"), 0)] =
          code != nullptr && is_date_format_code(code);
    } else if (name == "xf" && in_cell_xfs_) {
      // An xf without a numFmtId still gets an entry, with id 0, because a cell's style number is
      // the position in this list.
      xf_formats_.push_back(to_u32(attribute(attributes, "numFmtId"), 0));
    }
  }
  void on_end(std::string_view name) override {
    if (name == "numFmts") in_formats_ = false;
    if (name == "cellXfs") in_cell_xfs_ = false;
  }

  Styles finish() const {
    Styles styles;
    styles.date_xf.reserve(xf_formats_.size());
    for (std::uint32_t id : xf_formats_) {
      const auto found = custom_.find(id);
      // A custom definition wins over the built-in one. With 164 defined as yyyy, the ids 0, 14,
      // 164 give the flags 0, 1, 1; if 14 were redefined as 0.00, its flag would be 0.
      const bool date = found != custom_.end() ? found->second : is_builtin_date_format(id);
      styles.date_xf.push_back(date ? 1 : 0);
    }
    return styles;
  }

 private:
  std::unordered_map<std::uint32_t, bool> custom_;
  std::vector<std::uint32_t> xf_formats_;
  bool in_formats_ = false;
  bool in_cell_xfs_ = false;
};

bool is_date_letter(char c) {
  switch (c) {
    case 'y':
    case 'Y':
    case 'm':
    case 'M':
    case 'd':
    case 'D':
    case 'h':
    case 'H':
    case 's':
    case 'S':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::shared_ptr<const SharedStrings> tokenize_shared_strings(const ReadBytes& read) {
  SharedStringsHandler handler;
  // Null tells the caller that the tokenizer gave the part up; the partly filled handler is
  // dropped with it.
  return tokenize_shared_strings_part(read, handler) ? handler.finish() : nullptr;
}

std::shared_ptr<const SharedStrings> parse_shared_strings(
    const ReadBytes& read, const std::function<void(const std::string&)>& fail) {
  SharedStringsHandler handler;
  parse_bytes(read, handler, fail);
  return handler.finish();
}

std::shared_ptr<const SharedStrings> read_shared_strings(const Archive& archive,
                                                         const std::string& part, SheetPath path,
                                                         const ReadOptions& options) {
  if (path == SheetPath::Tokenizer) {
    try {
      PartStream stream = archive.open_part(part);
      // A null result ends up in the expat pass below just as a WorkbookError does. That pass
      // starts again from the archive and the part name, so nothing half read is carried over.
      if (auto strings = with_part_bytes(stream, options, [](const ReadBytes& read) {
            return tokenize_shared_strings(read);
          })) {
        return strings;
      }
    } catch (const WorkbookError&) {
      // expat meets it again below and reports it
    }
  }
  SharedStringsHandler handler;
  parse_part(archive, part, handler);
  return handler.finish();
}

Styles read_styles(const Archive& archive, const std::string& part) {
  StylesHandler handler;
  parse_part(archive, part, handler);
  return handler.finish();
}

bool is_builtin_date_format(std::uint32_t id) {
  // Both ends of each range count. An id in none of them, such as 0 or 44, is a plain number
  // unless the workbook defines it as a date itself.
  return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
         (id >= 50 && id <= 58);
}

bool is_date_format_code(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      // Quoted text is jumped over, or the d in 0" days" would make a number format look like a
      // date. A quote that never closes ends the search with false.
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown literally or used as padding
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      // [h], [mm], [ss]: elapsed time; anything else in brackets is a colour, locale or condition.
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      // all_of() is true for an empty range, so without the first test an empty pair of brackets
      // would count as elapsed time.
      if (!inside.empty() && std::all_of(inside.begin(), inside.end(), [](char k) {
            return k == 'h' || k == 'H' || k == 'm' || k == 'M' || k == 's' || k == 'S';
          })) {
        return true;
      }
      // Going on after the bracket keeps the d of [Red] from being read as a day: [Red]0.00 stays
      // a number format, while [h]:mm has already returned true above.
      i = close;
    } else if (is_date_letter(c)) {
      return true;
    }
  }
  return false;
}

}  // namespace plexaro::addresslist::xlsx::detail
