// Small address-list workbooks for the run tests, made at run time.
#pragma once

#include <string>
#include <vector>

#include <xlsxwriter.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>

#include "addresslist/address_list.h"
#include "runs/run_host.h"

namespace plexaro::runs::testing {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("plexaro-runs-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A cell to write: nothing, a number or a text.
struct Value {
  enum class Kind { None, Number, Text } kind = Kind::None;
  double number = 0;
  std::string text;

  Value() = default;
  Value(int n) : kind(Kind::Number), number(n) {}
  Value(const char* s) : kind(Kind::Text), text(s) {}
  Value(std::string s) : kind(Kind::Text), text(std::move(s)) {}
};

class WorkbookBuilder {
 public:
  explicit WorkbookBuilder(std::string path) : path_(std::move(path)) {
    workbook_ = workbook_new(path_.c_str());
    if (workbook_ == nullptr) throw std::runtime_error("cannot create " + path_);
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
  // Rows and columns from 0.
  void put(lxw_worksheet* ws, int row, int col, const Value& v) {
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(col);
    if (v.kind == Value::Kind::Number) worksheet_write_number(ws, r, c, v.number, nullptr);
    if (v.kind == Value::Kind::Text) worksheet_write_string(ws, r, c, v.text.c_str(), nullptr);
  }
  void row(lxw_worksheet* ws, int row, std::initializer_list<Value> values, int first_col = 0) {
    int col = first_col;
    for (const Value& v : values) put(ws, row, col++, v);
  }
  const std::string& save() {
    const lxw_error error = workbook_close(workbook_);
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) throw std::runtime_error("cannot write " + path_);
    return path_;
  }

 private:
  std::string path_;
  lxw_workbook* workbook_ = nullptr;
};

// One universe block of the universe-block layout.
struct Block {
  int universe;
  std::string position;
  struct Type {
    std::string name;
    int channels;
    std::vector<std::pair<int, int>> fixtures;  // (fixture ID, address)
  };
  std::vector<Type> types;
};

// The blocks side by side from column A, two columns each, on the fixed sheet.
inline std::string write_tamsa(const std::string& path, const std::vector<Block>& blocks) {
  WorkbookBuilder book(path);
  lxw_worksheet* ws = book.sheet(addresslist::kTamsaSheetName);
  int col = 0;
  for (const Block& block : blocks) {
    book.put(ws, 6, col, Value(block.position));
    book.put(ws, 7, col, Value("ID"));
    book.put(ws, 8, col, Value(block.universe));
    book.put(ws, 8, col + 1, Value("univ:" + std::to_string(block.universe)));
    int row = 9;
    for (const Block::Type& type : block.types) {
      book.row(ws, row++, {Value(type.name), Value(std::to_string(type.channels) + "ch")}, col);
      for (auto [id, address] : type.fixtures) book.row(ws, row++, {Value(id), Value(address)}, col);
    }
    col += 2;
  }
  return book.save();
}

// A column-mapped sheet named "Patch" (plus a second sheet, which the run must not read):
// a title row, an empty row, the header row at index 2, then the given fixture rows.
struct SimpleRow {
  std::string name;
  std::string id, universe, address, position;  // written as texts; "" writes nothing
};

inline std::string write_simple(const std::string& path, const std::vector<SimpleRow>& rows,
                                const std::string& position_header = "Pos") {
  WorkbookBuilder book(path);
  lxw_worksheet* ws = book.sheet("Patch");
  lxw_worksheet* other = book.sheet("Other");
  book.row(other, 0, {Value("Name"), Value("ID")});
  book.row(ws, 0, {Value("Show X")});
  book.row(ws, 2, {Value("Name"), Value("ID"), Value("Univ"), Value("Addr"), Value(position_header)});
  int r = 3;
  for (const SimpleRow& row : rows) {
    auto text = [](const std::string& s) { return s.empty() ? Value() : Value(s); };
    book.row(ws, r++,
             {text(row.name), text(row.id), text(row.universe), text(row.address), text(row.position)});
  }
  return book.save();
}

// A port text that fails at once, so a load test ends its match step without a console.
inline constexpr const char* kBadPort = "x";

inline FieldSnapshot load_snapshot(const std::string& path, const std::string& format) {
  FieldSnapshot s;
  s.host = "127.0.0.1";
  s.port = kBadPort;
  s.username = "administrator";
  s.password = "admin";
  s.excel_path = path;
  s.format = format;
  return s;
}

}  // namespace plexaro::runs::testing
