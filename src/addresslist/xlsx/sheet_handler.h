// Inside of the sheet reader: the handler that turns a sheet part's elements into the cell store,
// fed by expat or by our own tokenizer.
#pragma once

#include <expat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

// "C59" for row 58, column 2 (both from 0).
std::string cell_label(std::uint32_t row, std::uint32_t col);

enum class ValueType : std::uint8_t { Number, Shared, FormulaText, Inline, Boolean, Error, Date };

// An attribute as our tokenizer hands it over: with its lengths, so that nothing is measured again.
struct AttributeView {
  std::string_view key;
  std::string_view value;
};

class SheetHandler final : public SaxHandler {
 public:
  SheetHandler(const Styles& styles, bool date1904, SheetData& out)
      : styles_(styles), date1904_(date1904), out_(out) {}

  std::uint64_t declared_size = 0;

  void install(XML_Parser p) override;
  void on_start(std::string_view name, const char** attributes) override;
  void on_end(std::string_view name) override;
  void on_text(std::string_view text) override;
  // on_start with the attributes as views; the tokenizer calls this one.
  void on_start_views(std::string_view name, const AttributeView* attributes, std::size_t count);
  // What a cell needs no more than: none, its <v> or its inline <is><t>.
  enum class CellBody { None, Value, Inline };
  // A whole <c> element with that body, `text` being the body's text as it stands (no
  // references, no _xHHHH_ decoded yet), with the effect of its start, text and end events.
  void on_plain_cell(const AttributeView* attributes, std::size_t count, CellBody body,
                     std::string_view text);
  // A number cell <c r="…" s="…"><v>…</v></c> with the reference, the style (empty without one)
  // and the value's digits as they stand, to the effect of on_plain_cell. False, with nothing
  // done, for a cell it leaves to on_plain_cell: outside the usual state, not in the current
  // row's own digits, no digits or too many for a plain whole number.
  bool on_number_cell(std::string_view ref, std::string_view style, std::string_view digits);
  // The cell texts from `strings`, in the order the sheet holds the cells; the message of the
  // first cell whose index lies outside them.
  std::optional<std::string> resolve(const SharedStrings& strings);

  // Sorts when needed and completes the row index; the store is final after this.
  void finish();

 private:
  static void XMLCALL raw_start(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL raw_end(void* data, const XML_Char* name);
  static void XMLCALL raw_text(void* data, const XML_Char* text, int length);

  void start(std::string_view name, const char** attributes);
  void start(std::string_view name, const AttributeView* attributes, std::size_t count);
  void end(std::string_view name);
  void reserve_for(std::string_view range);
  void start_row(const AttributeView* attributes, std::size_t count);
  void start_cell(const AttributeView* attributes, std::size_t count);
  bool in_this_row(std::string_view ref, std::uint32_t& col) const;
  void finish_cell(std::string_view value, std::string_view inline_text);
  std::string_view stored_text(std::string_view text);
  void add(StoredCell cell);
  void sort_cells();
  std::uint32_t row_of(std::size_t i) const;
  std::string cell_name() const;
  [[noreturn]] void bad(const std::string& why);

  const Styles& styles_;
  bool date1904_;
  SheetData& out_;
  std::string value_;
  std::string inline_;
  std::string decoded_;              // a text whose _xHHHH_ escapes are being decoded
  std::vector<std::uint32_t> rows_;  // only once cells came out of order
  std::size_t pending_ = 0;          // shared-string cells not yet resolved
  std::uint32_t row_ = 0;
  std::uint32_t next_row_ = 0;
  std::uint32_t cell_row_ = 0;
  std::uint32_t col_ = 0;
  std::uint32_t next_col_ = 0;
  std::uint32_t style_ = 0;
  // The row's number as its r attribute writes it (none without one), copied: the attribute
  // lies in the parser's buffer only while the row's tag does.
  static constexpr std::size_t kRowDigits = 7;
  char row_digits_[kRowDigits] = {};
  std::size_t row_digits_size_ = 0;
  std::uint32_t last_col_ = 0;  // of the cell stored last, while the cells come in order
  int phonetic_depth_ = 0;
  ValueType type_ = ValueType::Number;
  bool in_sheet_data_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool has_value_ = false;
  bool has_inline_ = false;
  bool unsorted_ = false;
};

// Reads a sheet part with our own tokenizer (see sheet_tokenizer.cpp) into `handler`. False when
// the part holds anything the tokenizer leaves to expat, or any fault of the part or its stream:
// the handler is then of no further use, and the part must be read again with expat to learn its
// content or its error. A fault of our own (a bug) throws in a debug or fuzz build.
bool tokenize_sheet(const ReadBytes& read, SheetHandler& handler);

}  // namespace plexaro::addresslist::xlsx::detail
