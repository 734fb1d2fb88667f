// Small workbooks made at run time with libxlsxwriter, so every test shows its own cells: a
// builder for cells of any kind, and writers for the two address-list layouts (columns under
// a header row; universe blocks side by side).
#pragma once

#include <xlsxwriter.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "addresslist/address_list.h"
#include "support/temp_dir.h"

namespace plexaro::test_support {

struct Date {
  int year, month, day;
};

// One cell to write. Default: nothing is written. blank(): a cell with a format but no value.
class Value {
 public:
  enum class Kind { None, Number, Text, Boolean, Date, Blank };

  Value() = default;
  Value(int n) : kind_(Kind::Number), number_(n) {}
  Value(double n) : kind_(Kind::Number), number_(n) {}
  Value(const char* s) : kind_(Kind::Text), text_(s) {}
  Value(std::string s) : kind_(Kind::Text), text_(std::move(s)) {}
  Value(bool b) : kind_(Kind::Boolean), boolean_(b) {}
  Value(Date d) : kind_(Kind::Date), date_(d) {}
  static Value blank() {
    Value v;
    v.kind_ = Kind::Blank;
    return v;
  }
  // A text, or nothing for "".
  static Value text_or_none(const std::string& s) { return s.empty() ? Value() : Value(s); }

  Kind kind() const { return kind_; }
  double number() const { return number_; }
  const std::string& text() const { return text_; }
  bool boolean() const { return boolean_; }
  Date date() const { return date_; }

 private:
  Kind kind_ = Kind::None;
  double number_ = 0;
  std::string text_;
  bool boolean_ = false;
  Date date_{1900, 1, 1};
};

class WorkbookBuilder {
 public:
  explicit WorkbookBuilder(std::string path) : path_(std::move(path)) {
    workbook_ = workbook_new(path_.c_str());
    if (workbook_ == nullptr) throw std::runtime_error("cannot create " + path_);
    date_format_ = workbook_add_format(workbook_);
    format_set_num_format(date_format_, "yyyy-mm-dd");
    blank_format_ = workbook_add_format(workbook_);
    format_set_bold(blank_format_);
  }
  ~WorkbookBuilder() {
    if (workbook_ != nullptr) workbook_close(workbook_);
  }
  WorkbookBuilder(const WorkbookBuilder&) = delete;
  WorkbookBuilder& operator=(const WorkbookBuilder&) = delete;

  lxw_worksheet* sheet(const std::string& name) {
    lxw_worksheet* ws = workbook_add_worksheet(workbook_, name.c_str());
    if (ws == nullptr) throw std::runtime_error("cannot add sheet " + name);
    return ws;
  }

  // Rows and columns from 0, as libxlsxwriter counts them.
  void put(lxw_worksheet* ws, int row, int col, const Value& v) {
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(col);
    switch (v.kind()) {
      case Value::Kind::None:
        break;
      case Value::Kind::Number:
        worksheet_write_number(ws, r, c, v.number(), nullptr);
        break;
      case Value::Kind::Text:
        // libxlsxwriter writes nothing for an empty text without a format.
        worksheet_write_string(ws, r, c, v.text().c_str(), nullptr);
        break;
      case Value::Kind::Boolean:
        worksheet_write_boolean(ws, r, c, v.boolean() ? 1 : 0, nullptr);
        break;
      case Value::Kind::Date: {
        lxw_datetime dt{v.date().year, v.date().month, v.date().day, 0, 0, 0};
        worksheet_write_datetime(ws, r, c, &dt, date_format_);
        break;
      }
      case Value::Kind::Blank:
        worksheet_write_blank(ws, r, c, blank_format_);
        break;
    }
  }

  void row(lxw_worksheet* ws, int row, std::initializer_list<Value> values, int first_col = 0) {
    int col = first_col;
    for (const Value& v : values) put(ws, row, col++, v);
  }
  void row(lxw_worksheet* ws, int row, const std::vector<Value>& values, int first_col = 0) {
    int col = first_col;
    for (const Value& v : values) put(ws, row, col++, v);
  }

  void merge(lxw_worksheet* ws, int first_row, int first_col, int last_row, int last_col,
             const std::string& text) {
    worksheet_merge_range(ws, static_cast<lxw_row_t>(first_row), static_cast<lxw_col_t>(first_col),
                          static_cast<lxw_row_t>(last_row), static_cast<lxw_col_t>(last_col),
                          text.c_str(), blank_format_);
  }

  // Writes the file; the builder is done afterwards.
  const std::string& save() {
    const lxw_error error = workbook_close(workbook_);
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) throw std::runtime_error("cannot write " + path_);
    return path_;
  }

 private:
  std::string path_;
  lxw_workbook* workbook_ = nullptr;
  lxw_format* date_format_ = nullptr;
  lxw_format* blank_format_ = nullptr;
};

// ---- The column-mapped layout ----

// One sheet: an optional title in A1, the header row, then the data rows right below it.
struct ColumnSheet {
  std::string name;
  std::string title;  // "" writes nothing
  int header_row = 0;
  std::vector<Value> headers;
  std::vector<std::vector<Value>> rows;
};

// The sheets in the order given. Returns the path.
inline std::string write_column_sheets(const std::string& path,
                                       const std::vector<ColumnSheet>& sheets) {
  WorkbookBuilder book(path);
  for (const ColumnSheet& sheet : sheets) {
    lxw_worksheet* ws = book.sheet(sheet.name);
    book.put(ws, 0, 0, Value::text_or_none(sheet.title));
    book.row(ws, sheet.header_row, sheet.headers);
    int r = sheet.header_row + 1;
    for (const auto& cells : sheet.rows) book.row(ws, r++, cells);
  }
  return book.save();
}

// ---- The universe-block layout ----

// One universe block: its position label, "ID", the universe number and its "univ:N" label,
// then per fixture type a "name" / "Nch" row followed by its (fixture ID, address) rows.
struct UniverseBlock {
  int universe;
  std::string position;
  struct Type {
    std::string name;
    int channels;
    std::vector<std::pair<int, int>> fixtures;  // (fixture ID, address)
  };
  std::vector<Type> types;
};

// The blocks side by side from column A, two columns each, on the layout's fixed sheet unless
// another is named. Returns the path.
inline std::string write_universe_blocks(
    const std::string& path, const std::vector<UniverseBlock>& blocks,
    const std::string& sheet_name = addresslist::kTamsaSheetName) {
  WorkbookBuilder book(path);
  lxw_worksheet* ws = book.sheet(sheet_name);
  int col = 0;
  for (const UniverseBlock& block : blocks) {
    book.put(ws, 6, col, Value::text_or_none(block.position));
    book.put(ws, 7, col, "ID");
    book.put(ws, 8, col, block.universe);
    book.put(ws, 8, col + 1, "univ:" + std::to_string(block.universe));
    int row = 9;
    for (const UniverseBlock::Type& type : block.types) {
      book.row(ws, row++, {Value::text_or_none(type.name), std::to_string(type.channels) + "ch"},
               col);
      for (auto [id, address] : type.fixtures) book.row(ws, row++, {id, address}, col);
    }
    col += 2;
  }
  return book.save();
}

}  // namespace plexaro::test_support
