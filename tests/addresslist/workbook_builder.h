// Small workbooks made at run time with libxlsxwriter, so every reader test shows its own cells.
#pragma once

#include <xlsxwriter.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace plexaro::addresslist::test_support {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  // The name joins a clock stamp with a process-wide counter, so two folders made within the same
  // clock tick still get different paths. The counter is atomic, so this also holds across
  // threads.
  TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("plexaro-addresslist-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload reports failure instead of throwing. An exception leaving a
    // destructor would end the test program, so a folder that can't be removed just stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would hold the same path, and the first of the two to be destroyed would delete the
  // folder under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Only joins the path and creates nothing, so a name that is never written can stand for a
  // missing file.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

struct Date {
  int year, month, day;
};

// One cell to write. Default: nothing is written. Blank(): a cell with a format but no value.
class Value {
 public:
  enum class Kind { None, Number, Text, Boolean, Date, Blank };

  Value() = default;
  // The constructors are implicit so that plain literals can be passed to put() and row(). The int
  // overload keeps an int from being ambiguous between double and bool, and the const char* one
  // keeps a string literal from converting to bool ahead of std::string.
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

  Kind kind() const { return kind_; }
  double number() const { return number_; }
  const std::string& text() const { return text_; }
  bool boolean() const { return boolean_; }
  Date date() const { return date_; }

 private:
  // Says which of the fields below counts; the others keep their defaults.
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
    // Both formats belong to the workbook and are freed with it, so they must not be used after
    // save().
    date_format_ = workbook_add_format(workbook_);
    format_set_num_format(date_format_, "yyyy-mm-dd");
    // libxlsxwriter drops a blank cell that has no format, so Blank needs one to reach the file at
    // all. Bold is enough.
    blank_format_ = workbook_add_format(workbook_);
    format_set_bold(blank_format_);
  }
  ~WorkbookBuilder() {
    // Reached with a live workbook when save() was not called or an exception came first; closing
    // also frees its memory.
    if (workbook_ != nullptr) workbook_close(workbook_);
  }
  WorkbookBuilder(const WorkbookBuilder&) = delete;
  WorkbookBuilder& operator=(const WorkbookBuilder&) = delete;

  lxw_worksheet* sheet(const std::string& name) {
    // The sheet belongs to the workbook, so the pointer is valid only until save(). libxlsxwriter
    // returns null for a name it rejects, such as a duplicate.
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
        worksheet_write_string(ws, r, c, v.text().c_str(), nullptr);
        break;
      case Value::Kind::Boolean:
        worksheet_write_boolean(ws, r, c, v.boolean() ? 1 : 0, nullptr);
        break;
      case Value::Kind::Date: {
        // The time fields are zero, so the cell means midnight. The file stores a plain number,
        // and date_format_ is what marks it as a date.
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
    // A default Value writes nothing but still advances the column: {1, {}, "x"} from column 0
    // fills A and C.
    for (const Value& v : values) put(ws, row, col++, v);
  }

  void merge(lxw_worksheet* ws, int first_row, int first_col, int last_row, int last_col,
             const std::string& text) {
    // The text goes into the top left cell and the rest of the range gets formatted blanks.
    // libxlsxwriter refuses a range of a single cell.
    worksheet_merge_range(ws, static_cast<lxw_row_t>(first_row), static_cast<lxw_col_t>(first_col),
                          static_cast<lxw_row_t>(last_row), static_cast<lxw_col_t>(last_col),
                          text.c_str(), blank_format_);
  }

  // Writes the file; the builder is done afterwards.
  const std::string& save() {
    const lxw_error error = workbook_close(workbook_);
    // workbook_close frees the workbook even when it fails, so the pointer is cleared before the
    // throw; otherwise the destructor would close it a second time.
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

}  // namespace plexaro::addresslist::test_support
