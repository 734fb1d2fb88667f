// One sheet part streamed into the compact cell store: only cells that hold a value are kept,
// rows and columns indexed as the sheet numbers them.
#include "addresslist/xlsx/sheet_handler.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>

namespace plexaro::addresslist::xlsx::detail {

namespace {

// An absent or unknown type, "n" included, reads as Number, so text under an unknown type fails
// later in finish_cell as an unreadable number.
ValueType value_type(std::string_view v) {
  if (v == "s") return ValueType::Shared;
  if (v == "str") return ValueType::FormulaText;
  if (v == "inlineStr") return ValueType::Inline;
  if (v == "b") return ValueType::Boolean;
  if (v == "e") return ValueType::Error;
  if (v == "d") return ValueType::Date;
  return ValueType::Number;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The whole of `s` must be digits that fit 32 bits: empty text, a sign or a trailing character
// fails. On "12a" `out` has already become 12 when this returns false, so callers that go on must
// reset it.
bool parse_u32(std::string_view s, std::uint32_t& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Most stored numbers are small whole numbers (IDs, universes, addresses): read those without
// the general conversion. Up to 15 digits the value is exact, as from_chars would give it.
bool parse_plain_whole(std::string_view s, double& out) {
  if (s.empty() || s.size() > 15) return false;
  std::uint64_t value = 0;
  for (const char c : s) {
    // Characters below '0' wrap round to a huge unsigned value, so the one comparison below
    // rejects them along with those above '9'. A sign, point or exponent thus ends the shortcut.
    const auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(c)) - '0';
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  out = static_cast<double>(value);
  return true;
}

// Element names are compared on every element of every sheet: length first, no library call.
template <std::size_t N>
bool is(std::string_view name, const char (&literal)[N]) {
  // N counts the literal's terminating zero, hence N - 1 here and i + 1 < N in the loop.
  if (name.size() != N - 1) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (name[i] != literal[i]) return false;
  }
  return true;
}

// The value of `name` as attribute() finds it: the bare key, or one under any prefix but xml:.
const std::string_view* attribute_value(const AttributeView* attributes, std::size_t count,
                                        std::string_view name) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = attributes[i].key;
    if (key == name) return &attributes[i].value;
    // For name "ref" and key "x:ref" the character tested is key[5 - 3 - 1], the colon. The size
    // test comes first because it keeps that index from wrapping.
    if (key.size() > name.size() && key[key.size() - name.size() - 1] == ':' &&
        key.ends_with(name) && !key.starts_with("xml:")) {
      return &attributes[i].value;
    }
  }
  return nullptr;
}

// More attributes than any sheet element carries go to the slow path in pieces.
constexpr std::size_t kViewBatch = 16;

}  // namespace

// Takes indexes from 0 and gives the label a user sees. Column letters have no zero digit, hence
// the c - 1 at each step: col 27 starts with c = 28, gives B, then c = 1 gives A, so row 0 reads
// AB1.
std::string cell_label(std::uint32_t row, std::uint32_t col) {
  std::string letters;
  for (std::uint32_t c = col + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(row + 1);
}

// Straight to the member functions: no virtual call per element.
void SheetHandler::install(XML_Parser p) {
  // The raw callbacks cast the parser's user data straight to SheetHandler, so that pointer must
  // be this handler.
  XML_SetElementHandler(p, raw_start, raw_end);
  XML_SetCharacterDataHandler(p, raw_text);
}

void SheetHandler::on_start(std::string_view name, const char** attributes) {
  start(name, attributes);
}
void SheetHandler::on_start_views(std::string_view name, const AttributeView* attributes,
                                  std::size_t count) {
  start(name, attributes, count);
}
void SheetHandler::on_end(std::string_view name) { end(name); }

// Takes a whole cell in one call and must leave the same members behind as the separate start,
// text and end events, since both kinds of call can be mixed within one sheet.
void SheetHandler::on_plain_cell(const AttributeView* attributes, std::size_t count, CellBody body,
                                 std::string_view text) {
  if (!in_sheet_data_) {
    // Not where cells are kept: the events one by one, which keep nothing.
    start("c", attributes, count);
    if (body != CellBody::None) {
      const std::string_view element = body == CellBody::Inline ? "t" : "v";
      if (body == CellBody::Inline) start("is", attributes, 0);
      start(element, attributes, 0);
      // Callers of on_text must check collect_text themselves, as raw_text does for expat.
      if (collect_text && !text.empty()) on_text(text);
      end(element);
      if (body == CellBody::Inline) end("is");
    }
    end("c");
    return;
  }
  start_cell(attributes, count);
  // The state the events would leave, a cell inside another one's <v> included.
  std::string_view value;
  std::string_view inline_text;
  switch (body) {
    case CellBody::None:
      break;
    case CellBody::Value:
      has_value_ = true;
      // The text goes on as a view without passing through value_; finish_cell copies it into the
      // arena if the cell keeps text.
      value = text;
      in_value_ = false;
      collect_text = false;
      break;
    case CellBody::Inline:
      has_inline_ = true;
      collect_text = false;
      // Inside another cell's <v>, the text goes to that value and this cell's stays empty.
      if (in_value_) {
        value_ += text;
      } else {
        inline_text = text;
      }
      break;
  }
  in_cell_ = false;
  finish_cell(value, inline_text);
}
// Shortcut for a cell whose value is a plain whole number. Every test runs before the first member
// is written, so a false return leaves the handler as it was and the cell can still take the
// general route.
bool SheetHandler::on_number_cell(std::string_view ref, std::string_view style,
                                  std::string_view digits) {
  std::uint32_t col = 0;
  double number = 0;
  if (!in_sheet_data_ || in_cell_ || in_value_ || !in_this_row(ref, col) ||
      !parse_plain_whole(digits, number)) {
    return false;
  }
  // What start_cell, the <v> and finish_cell would leave.
  has_value_ = true;
  has_inline_ = false;
  in_inline_ = false;
  phonetic_depth_ = 0;
  collect_text = false;
  type_ = ValueType::Number;
  // A failed parse may have left leading digits in style_, so it is set back to 0 explicitly.
  if (style.empty() || !parse_u32(style, style_)) style_ = 0;
  inline_.clear();
  cell_row_ = row_;
  col_ = col;
  next_col_ = col + 1;
  if (styles_.is_date(style_)) {
    // Serials of the 1904 date system lie 1462 days behind the 1900 system that cells are given
    // in, so 1 becomes 1463. A value below 1 is a time of day without a date and stays as it is.
    if (date1904_ && number >= 1) number += 1462;
    add(StoredCell::number_of(CellKind::DateTime, number));
  } else {
    add(StoredCell::number_of(CellKind::Number, number));
  }
  return true;
}

void SheetHandler::on_text(std::string_view text) { (in_value_ ? value_ : inline_) += text; }

// The catch turns a PartFault thrown by bad() into a recorded stop(), because an exception must
// not unwind through expat's C frames. The on_start_views route has no such catch, and there the
// fault reaches the caller.
void XMLCALL SheetHandler::raw_start(void* data, const XML_Char* name,
                                     const XML_Char** attributes) {
  auto* self = static_cast<SheetHandler*>(data);
  if (self->stopped) return;
  try {
    self->start(local_name(name), attributes);
  } catch (const std::exception& e) {
    self->stop(e.what());
  }
}

void XMLCALL SheetHandler::raw_end(void* data, const XML_Char* name) {
  auto* self = static_cast<SheetHandler*>(data);
  if (self->stopped) return;
  try {
    self->end(local_name(name));
  } catch (const std::exception& e) {
    self->stop(e.what());
  }
}

void XMLCALL SheetHandler::raw_text(void* data, const XML_Char* text, int length) {
  auto* self = static_cast<SheetHandler*>(data);
  // Text outside a wanted element, such as the whitespace between tags, is dropped here before it
  // costs an append.
  if (!self->collect_text || self->stopped) return;
  try {
    (self->in_value_ ? self->value_ : self->inline_).append(text, static_cast<std::size_t>(length));
  } catch (const std::exception& e) {
    self->stop(e.what());
  }
}

void SheetHandler::start(std::string_view name, const char** attributes) {
  // Expat passes names and values alternately, ended by a null, so `count` is the number of pairs.
  std::size_t count = 0;
  while (attributes[2 * count] != nullptr) ++count;
  if (count <= kViewBatch) {
    // The usual element needs no allocation. The views point into expat's own strings and hold
    // only for the length of this callback.
    AttributeView views[kViewBatch];
    for (std::size_t i = 0; i < count; ++i) {
      views[i] = {attributes[2 * i], attributes[2 * i + 1]};
    }
    start(name, views, count);
  } else {
    std::vector<AttributeView> views(count);
    for (std::size_t i = 0; i < count; ++i) {
      views[i] = {attributes[2 * i], attributes[2 * i + 1]};
    }
    start(name, views.data(), count);
  }
}

void SheetHandler::start(std::string_view name, const AttributeView* attributes,
                         std::size_t count) {
  // This test comes before the in_cell_ one, so a c inside an open c starts a new cell rather than
  // being ignored.
  if (is(name, "c") && in_sheet_data_) {
    start_cell(attributes, count);
  } else if (!in_cell_) {
    if (is(name, "row")) {
      start_row(attributes, count);
    } else if (is(name, "sheetData")) {
      in_sheet_data_ = true;
    } else if (is(name, "dimension")) {
      if (const auto* ref = attribute_value(attributes, count, "ref")) reserve_for(*ref);
    }
  } else if (is(name, "v")) {
    collect_text = true;
    in_value_ = true;
    // value_ is cleared here and not in start_cell. A cell without a v may therefore still see an
    // older cell's text in it, which finish_cell ignores because has_value_ is false.
    value_.clear();
  } else if (is(name, "is")) {
    has_inline_ = true;
    in_inline_ = true;
  } else if (in_inline_) {
    // Phonetic runs hold reading aids, not cell text, so a t below one is not collected. The t
    // elements of the ordinary rich text runs all append to inline_, which joins them.
    if (is(name, "rPh")) {
      ++phonetic_depth_;
    } else if (is(name, "t") && phonetic_depth_ == 0) {
      collect_text = true;
    }
  }
}

void SheetHandler::end(std::string_view name) {
  // Outside a cell only the end of sheetData changes anything; start_row sets all the row state,
  // so the end of a row needs no action.
  if (!in_cell_) {
    if (is(name, "sheetData")) in_sheet_data_ = false;
    return;
  }
  if (is(name, "c")) {
    in_cell_ = false;
    // The cell is stored only at its end tag, since its type, style and value arrive in separate
    // events.
    finish_cell(value_, inline_);
  } else if (is(name, "v")) {
    collect_text = false;
    in_value_ = false;
    has_value_ = true;
  } else if (is(name, "t")) {
    collect_text = false;
  } else if (is(name, "rPh")) {
    --phonetic_depth_;
  } else if (is(name, "is")) {
    in_inline_ = false;
  }
}

// Only a hint for memory: a single-cell dimension, an unreadable one or one with its corners
// reversed is passed over without an error.
void SheetHandler::reserve_for(std::string_view range) {
  const std::size_t colon = range.find(':');
  if (colon == std::string_view::npos) return;
  std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!parse_cell_reference(range.substr(0, colon), r1, c1) ||
      !parse_cell_reference(range.substr(colon + 1), r2, c2) || r2 < r1 || c2 < c1) {
    return;
  }
  // The dimension is a writer's claim; the part's size bounds how many rows it can hold.
  // Reserving once keeps growth from leaving freed copies behind (the cells grow in blocks).
  const std::uint64_t possible = declared_size / 16;
  // Rows count from 0, so A1:C10 gives r2 = 9 and asks for 11 entries: ten rows and the end of the
  // last one. A part declared at 160 bytes would get 10 at most, and one of unknown size none.
  const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(r2 + 2, possible));
  out_.row_begin.reserve(rows);
}

void SheetHandler::start_row(const AttributeView* attributes, std::size_t count) {
  if (!in_sheet_data_) return;
  const std::string_view* r = attribute_value(attributes, count, "r");
  if (r != nullptr) {
    std::uint32_t number = 0;
    // Row numbers in the file start at 1, so 0 is refused before the subtraction below could wrap.
    if (!parse_u32(*r, number) || number == 0 || number > kMaxRows) {
      bad("行番号が不正です: " + std::string(*r));
    }
    row_ = number - 1;
    // The digits are kept as written so that in_this_row can compare them with the end of each
    // cell reference. A size of 0, used when they do not fit, turns that shortcut off and each
    // reference is parsed in full.
    row_digits_size_ = r->size() <= kRowDigits ? r->size() : 0;
    std::memcpy(row_digits_, r->data(), row_digits_size_);
  } else {
    // A row without a number follows the one before it; with no digits to compare, its cells'
    // references are parsed in full.
    row_ = next_row_;
    row_digits_size_ = 0;
  }
  next_row_ = row_ + 1;
  next_col_ = 0;
}

// Resets what the last cell left and settles type, style and position. value_ and in_value_ are
// deliberately absent from the reset: on_plain_cell relies on in_value_ surviving a cell nested in
// another one's v.
void SheetHandler::start_cell(const AttributeView* attributes, std::size_t count) {
  in_cell_ = true;
  has_value_ = false;
  has_inline_ = false;
  in_inline_ = false;
  phonetic_depth_ = 0;
  type_ = ValueType::Number;
  style_ = 0;
  inline_.clear();
  const std::string_view* ref = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = attributes[i].key;
    // The attributes that matter here all have one-letter names, so the length dismisses the
    // others before the switch.
    if (key.size() != 1) continue;
    switch (key[0]) {
      case 'r':
        ref = &attributes[i].value;
        break;
      case 't':
        type_ = value_type(attributes[i].value);
        break;
      case 's':
        if (!parse_u32(attributes[i].value, style_)) style_ = 0;
        break;
      default:
        break;
    }
  }
  if (ref != nullptr) {
    // A reference that names another row is obeyed: cell_row_ then differs from row_, and add()
    // copes with the order.
    if (in_this_row(*ref, col_)) {
      cell_row_ = row_;
    } else if (!parse_cell_reference(*ref, cell_row_, col_)) {
      bad("セル参照が不正です: " + std::string(*ref));
    }
  } else {
    // A cell without a reference takes the column after the previous cell's. The limit is tested
    // first because add() narrows the column to 16 bits.
    if (next_col_ >= kMaxColumns) bad("列が多すぎます");
    cell_row_ = row_;
    col_ = next_col_;
  }
  next_col_ = col_ + 1;
}

// A reference that ends in the row's own digits, after one to three column letters, names a
// cell of this row: the usual one, read without parsing its row number again.
bool SheetHandler::in_this_row(std::string_view ref, std::uint32_t& col) const {
  const std::size_t digits = row_digits_size_;
  if (digits == 0 || ref.size() <= digits || ref.size() - digits > 3) return false;
  // With row digits 12, AB12 leaves the letters AB: A gives 1, then 1 * 26 + 2 = 28, so col is 27.
  const char* const ref_digits = ref.data() + ref.size() - digits;
  for (std::size_t i = 0; i < digits; ++i) {
    if (ref_digits[i] != row_digits_[i]) return false;
  }
  std::uint32_t c = 0;
  for (std::size_t i = 0; i + digits < ref.size(); ++i) {
    // Anything but a capital letter wraps or lands above 25 and fails. This also settles a partial
    // match: in row 2, A12 ends in the right digit, but the 1 left over is no letter.
    const auto letter = static_cast<std::uint32_t>(ref[i]) - 'A';
    if (letter > 'Z' - 'A') return false;
    c = c * 26 + letter + 1;
  }
  if (c > kMaxColumns) return false;
  col = c - 1;
  return true;
}

std::string SheetHandler::cell_name() const { return cell_label(cell_row_, col_); }

// Does not return, so code after a call may rely on the condition it checked.
void SheetHandler::bad(const std::string& why) { throw PartFault(why); }

// Most texts hold no escape: those are stored as they stand, without a copy first.
std::string_view SheetHandler::stored_text(std::string_view text) {
  if (text.find('_') == std::string_view::npos) return out_.arena.store(text);
  // decoded_ is a member so that its buffer is reused from one escaped text to the next.
  decoded_.assign(text);
  decode_escapes(decoded_);
  return out_.arena.store(decoded_);
}

// Turns the collected text into a stored cell according to its type. A cell that has a style but
// no value returns without add(), which keeps empty cells out of the store. Text is copied into
// the arena, since the views passed in point at buffers that the next cell overwrites or that
// belong to the caller.
void SheetHandler::finish_cell(std::string_view value, std::string_view inline_text) {
  switch (type_) {
    case ValueType::Shared: {
      if (!has_value_) return;
      std::uint32_t index = 0;
      // Only the form of the index is checked at this point, not whether a shared string with that
      // number exists.
      if (!parse_u32(trim_ascii(value), index)) {
        bad("共有文字列の番号が範囲外です (セル " + cell_name() + ")");
      }
      ++pending_;
      add(StoredCell::pending(index));  // its text comes in resolve()
      return;
    }
    case ValueType::FormulaText:
      if (!has_value_) return;
      add(StoredCell::text_of(CellKind::Text, stored_text(value)));
      return;
    case ValueType::Inline:
      // An is element wins over a v when both are present; the v serves only when there is no is.
      if (!has_inline_ && !has_value_) return;
      add(StoredCell::text_of(CellKind::Text, stored_text(has_inline_ ? inline_text : value)));
      return;
    case ValueType::Boolean: {
      if (!has_value_) return;
      const std::string_view v = trim_ascii(value);
      StoredCell cell = StoredCell::number_of(CellKind::Boolean, 0);
      if (v == "1" || v == "true") {
        cell.boolean = true;
      } else if (v != "0" && v != "false") {
        // The words are matched exactly, so TRUE in capitals is an error and not a false.
        bad("真偽値を読めません (セル " + cell_name() + ")");
      }
      add(cell);
      return;
    }
    case ValueType::Error:
      if (!has_value_) return;
      add(StoredCell::text_of(CellKind::Error, out_.arena.store(value)));
      return;
    case ValueType::Date: {
      if (!has_value_) return;
      double serial = 0;
      // The serial is already in the 1900 system, so date1904_ plays no part. A date that cannot
      // be read is kept as text, untrimmed, instead of failing the sheet.
      add(iso_to_serial(trim_ascii(value), serial)
              ? StoredCell::number_of(CellKind::DateTime, serial)
              : StoredCell::text_of(CellKind::Text, out_.arena.store(value)));
      return;
    }
    case ValueType::Number: {
      if (!has_value_) return;
      const std::string_view v = trim_ascii(value);
      // A v holding only whitespace counts as no value, where a Boolean or shared index in that
      // state is an error.
      if (v.empty()) return;
      double number = 0;
      if (!parse_plain_whole(v, number)) {
        // Signs, fractions and exponents such as -1.5E3 come here. Trailing characters or a value
        // beyond the range of a double are errors.
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
        if (ec != std::errc() || ptr != v.data() + v.size()) {
          bad("数値を読めません (セル " + cell_name() + ")");
        }
      }
      if (styles_.is_date(style_)) {
        if (date1904_ && number >= 1) number += 1462;
        add(StoredCell::number_of(CellKind::DateTime, number));
      } else {
        add(StoredCell::number_of(CellKind::Number, number));
      }
      return;
    }
  }
}

// Appends the cell at its row and column. While cells arrive in order, row_begin is built along
// the way and its last entry belongs to the current row; after the first cell out of order, each
// cell's row goes to rows_ instead.
void SheetHandler::add(StoredCell cell) {
  if (!unsorted_) {
    const std::size_t started = out_.row_begin.size();
    if (cell_row_ >= started) {
      // Skipped rows get the same start as the new one and so are empty: with 3 cells in row 0 and
      // the next in row 4, entries 1 to 4 all become 3.
      out_.row_begin.resize(cell_row_ + 1, static_cast<std::uint32_t>(out_.cells.size()));
    } else if (cell_row_ + 1 != started || col_ <= last_col_) {
      // Out of order: remember every cell's row and sort once at the end.
      unsorted_ = true;
      // Rebuilds the row of each cell stored so far from row_begin, whose last row has no closing
      // entry yet and therefore ends at the cell count. An earlier row, a lower column or a
      // repeated cell leads here.
      rows_.resize(out_.cells.size());
      for (std::size_t r = 0; r < started; ++r) {
        const std::size_t end = r + 1 < started ? out_.row_begin[r + 1] : out_.cells.size();
        std::fill(rows_.begin() + out_.row_begin[r],
                  rows_.begin() + static_cast<std::ptrdiff_t>(end), static_cast<std::uint32_t>(r));
      }
    }
  }
  if (unsorted_) {
    rows_.push_back(cell_row_);
  } else {
    last_col_ = col_;
  }
  // The static_assert beside StoredCell guarantees that a column below kMaxColumns fits these 16
  // bits.
  cell.column = static_cast<std::uint16_t>(col_);
  out_.cells.push_back(cell);
}

}  // namespace plexaro::addresslist::xlsx::detail
