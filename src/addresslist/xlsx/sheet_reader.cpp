// One sheet part streamed into the compact cell store: only cells that hold a value are kept,
// rows and columns indexed as the sheet numbers them.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <string>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

enum class ValueType : std::uint8_t { Number, Shared, FormulaText, Inline, Boolean, Error, Date };

ValueType value_type(const char* t) {
  if (t == nullptr) return ValueType::Number;
  const std::string_view v(t);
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

bool parse_u32(std::string_view s, std::uint32_t& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

class SheetHandler : public SaxHandler {
 public:
  SheetHandler(const WorkbookData& book, SheetData& out) : book_(book), out_(out) {}

  std::uint64_t declared_size = 0;

  void on_start(std::string_view name, const char** attributes) override {
    if (name == "c" && in_sheet_data_) {
      start_cell(attributes);
    } else if (!in_cell_) {
      if (name == "row") {
        start_row(attributes);
      } else if (name == "sheetData") {
        in_sheet_data_ = true;
      } else if (name == "dimension") {
        reserve_for(attribute(attributes, "ref"));
      }
    } else if (name == "v") {
      collect_text = true;
      in_value_ = true;
      value_.clear();
    } else if (name == "is") {
      has_inline_ = true;
      in_inline_ = true;
    } else if (in_inline_) {
      if (name == "rPh") {
        ++phonetic_depth_;
      } else if (name == "t" && phonetic_depth_ == 0) {
        collect_text = true;
      }
    }
  }

  void on_end(std::string_view name) override {
    if (!in_cell_) {
      if (name == "sheetData") in_sheet_data_ = false;
      return;
    }
    if (name == "c") {
      in_cell_ = false;
      finish_cell();
    } else if (name == "v") {
      collect_text = false;
      in_value_ = false;
      has_value_ = true;
    } else if (name == "t") {
      collect_text = false;
    } else if (name == "rPh") {
      --phonetic_depth_;
    } else if (name == "is") {
      in_inline_ = false;
    }
  }

  void on_text(std::string_view text) override { (in_value_ ? value_ : inline_) += text; }

  void finish() {
    if (unsorted_) sort_cells();
    out_.row_begin.push_back(static_cast<std::uint32_t>(out_.cells.size()));
    std::size_t widest = 0;
    for (std::size_t r = 0; r + 1 < out_.row_begin.size(); ++r) {
      if (out_.row_begin[r + 1] > out_.row_begin[r]) {
        widest = std::max<std::size_t>(widest, out_.cols[out_.row_begin[r + 1] - 1] + 1);
      }
    }
    out_.column_count = widest;
  }

 private:
  [[noreturn]] void bad(const std::string& why) { throw std::runtime_error(why); }

  void reserve_for(const char* ref) {
    if (ref == nullptr) return;
    const std::string_view range(ref);
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos) return;
    std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parse_cell_reference(range.substr(0, colon), r1, c1) ||
        !parse_cell_reference(range.substr(colon + 1), r2, c2) || r2 < r1 || c2 < c1) {
      return;
    }
    // The dimension is a writer's claim; the part's size bounds how many cells it can hold.
    const std::uint64_t claimed = std::uint64_t{r2 - r1 + 1} * (c2 - c1 + 1);
    const std::uint64_t possible = declared_size / 16;
    const auto cells = static_cast<std::size_t>(std::min(claimed, possible));
    out_.cells.reserve(cells);
    out_.cols.reserve(cells);
  }

  void start_row(const char** attributes) {
    if (!in_sheet_data_) return;
    const char* r = attribute(attributes, "r");
    if (r != nullptr) {
      std::uint32_t number = 0;
      if (!parse_u32(r, number) || number == 0 || number > kMaxRows) {
        bad(std::string("行番号が不正です: ") + r);
      }
      row_ = number - 1;
    } else {
      row_ = next_row_;
    }
    next_row_ = row_ + 1;
    next_col_ = 0;
  }

  void start_cell(const char** attributes) {
    in_cell_ = true;
    has_value_ = false;
    has_inline_ = false;
    in_inline_ = false;
    phonetic_depth_ = 0;
    type_ = ValueType::Number;
    style_ = 0;
    inline_.clear();
    const char* ref = nullptr;
    for (const char** a = attributes; *a != nullptr; a += 2) {
      const char* key = a[0];
      if (key[0] == '\0' || key[1] != '\0') continue;
      switch (key[0]) {
        case 'r':
          ref = a[1];
          break;
        case 't':
          type_ = value_type(a[1]);
          break;
        case 's':
          if (!parse_u32(a[1], style_)) style_ = 0;
          break;
        default:
          break;
      }
    }
    if (ref != nullptr) {
      if (!parse_cell_reference(ref, cell_row_, col_))
        bad(std::string("セル参照が不正です: ") + ref);
    } else {
      if (next_col_ >= kMaxColumns) bad("列が多すぎます");
      cell_row_ = row_;
      col_ = next_col_;
    }
    next_col_ = col_ + 1;
  }

  std::string cell_name() const {
    std::string letters;
    for (std::uint32_t c = col_ + 1; c > 0; c = (c - 1) / 26) {
      letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters + std::to_string(cell_row_ + 1);
  }

  void finish_cell() {
    Cell cell;
    switch (type_) {
      case ValueType::Shared: {
        if (!has_value_) return;
        std::uint32_t index = 0;
        if (!parse_u32(trim_ascii(value_), index) || index >= book_.shared->items.size()) {
          bad("共有文字列の番号が範囲外です (セル " + cell_name() + ")");
        }
        cell.kind = CellKind::Text;
        cell.text = book_.shared->items[index];
        break;
      }
      case ValueType::FormulaText:
        if (!has_value_) return;
        decode_escapes(value_);
        cell.kind = CellKind::Text;
        cell.text = out_.arena.store(value_);
        break;
      case ValueType::Inline:
        if (!has_inline_ && !has_value_) return;
        {
          std::string& text = has_inline_ ? inline_ : value_;
          decode_escapes(text);
          cell.kind = CellKind::Text;
          cell.text = out_.arena.store(text);
        }
        break;
      case ValueType::Boolean: {
        if (!has_value_) return;
        const std::string_view v = trim_ascii(value_);
        if (v == "1" || v == "true") {
          cell.boolean = true;
        } else if (v != "0" && v != "false") {
          bad("真偽値を読めません (セル " + cell_name() + ")");
        }
        cell.kind = CellKind::Boolean;
        break;
      }
      case ValueType::Error:
        if (!has_value_) return;
        cell.kind = CellKind::Error;
        cell.text = out_.arena.store(value_);
        break;
      case ValueType::Date: {
        if (!has_value_) return;
        if (iso_to_serial(trim_ascii(value_), cell.number)) {
          cell.kind = CellKind::DateTime;
        } else {
          cell.kind = CellKind::Text;
          cell.text = out_.arena.store(value_);
        }
        break;
      }
      case ValueType::Number: {
        if (!has_value_) return;
        const std::string_view v = trim_ascii(value_);
        if (v.empty()) return;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), cell.number);
        if (ec != std::errc() || ptr != v.data() + v.size()) {
          bad("数値を読めません (セル " + cell_name() + ")");
        }
        if (book_.styles.is_date(style_)) {
          cell.kind = CellKind::DateTime;
          if (book_.date1904 && cell.number >= 1) cell.number += 1462;
        } else {
          cell.kind = CellKind::Number;
        }
        break;
      }
    }
    add(cell);
  }

  void add(const Cell& cell) {
    if (!unsorted_) {
      const std::size_t started = out_.row_begin.size();
      if (cell_row_ >= started) {
        out_.row_begin.resize(cell_row_ + 1, static_cast<std::uint32_t>(out_.cells.size()));
      } else if (cell_row_ + 1 != started || col_ <= out_.cols.back()) {
        // Out of order: remember every cell's row and sort once at the end.
        unsorted_ = true;
        rows_.resize(out_.cells.size());
        for (std::size_t r = 0; r < started; ++r) {
          const std::size_t end = r + 1 < started ? out_.row_begin[r + 1] : out_.cells.size();
          std::fill(rows_.begin() + out_.row_begin[r],
                    rows_.begin() + static_cast<std::ptrdiff_t>(end),
                    static_cast<std::uint32_t>(r));
        }
      }
    }
    if (unsorted_) rows_.push_back(cell_row_);
    out_.cols.push_back(col_);
    out_.cells.push_back(cell);
  }

  // A later cell at the same place wins, as it would when the sheet is read cell by cell.
  void sort_cells() {
    std::vector<std::uint32_t> order(out_.cells.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return rows_[a] != rows_[b] ? rows_[a] < rows_[b] : out_.cols[a] < out_.cols[b];
    });
    std::vector<std::uint32_t> cols;
    std::vector<Cell> cells;
    std::vector<std::uint32_t> row_begin;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t k = order[i];
      if (i + 1 < order.size() && rows_[order[i + 1]] == rows_[k] &&
          out_.cols[order[i + 1]] == out_.cols[k]) {
        continue;
      }
      if (rows_[k] >= row_begin.size())
        row_begin.resize(rows_[k] + 1, static_cast<std::uint32_t>(cells.size()));
      cols.push_back(out_.cols[k]);
      cells.push_back(out_.cells[k]);
    }
    out_.cols = std::move(cols);
    out_.cells = std::move(cells);
    out_.row_begin = std::move(row_begin);
    rows_.clear();
  }

  const WorkbookData& book_;
  SheetData& out_;
  std::string value_;
  std::string inline_;
  std::vector<std::uint32_t> rows_;  // only once cells came out of order
  std::uint32_t row_ = 0;
  std::uint32_t next_row_ = 0;
  std::uint32_t cell_row_ = 0;
  std::uint32_t col_ = 0;
  std::uint32_t next_col_ = 0;
  std::uint32_t style_ = 0;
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

}  // namespace

std::shared_ptr<const SheetData> read_sheet(const WorkbookData& book, const SheetEntry& sheet) {
  auto data = std::make_shared<SheetData>();
  data->row_begin.clear();
  data->shared = book.shared;
  SheetHandler handler(book, *data);
  parse_part(book.archive, sheet.part, handler, &handler.declared_size);
  handler.finish();
  return data;
}

}  // namespace plexaro::addresslist::xlsx::detail
