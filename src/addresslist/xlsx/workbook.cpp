// Opening a workbook: the package relationships, the sheet list in workbook order, and the
// workbook-wide parts; handing out sheets.
#include "addresslist/xlsx/workbook.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx {

namespace detail {
namespace {

struct Relationship {
  std::string type;
  std::string target;  // resolved to a package path without leading slash
};

std::string directory_of(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target made into a package path: absolute ("/xl/...") or relative to the
// directory of the part that owns the relationships, with "." and ".." folded.
std::string resolve_target(const std::string& base_dir, std::string_view target) {
  std::string joined =
      target.starts_with('/') ? std::string(target.substr(1)) : base_dir + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      // A ".." with nothing left to remove is ignored, so the result never climbs above the
      // package root: base "xl/" with "../../a.xml" gives "a.xml".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

class RelationshipsHandler : public SaxHandler {
 public:
  explicit RelationshipsHandler(std::string base_dir) : base_dir_(std::move(base_dir)) {}
  void on_start(std::string_view name, const char** attributes) override {
    if (name != "Relationship") return;
    const char* id = attribute(attributes, "Id");
    const char* type = attribute(attributes, "Type");
    const char* target = attribute(attributes, "Target");
    const char* mode = attribute(attributes, "TargetMode");
    if (id == nullptr || target == nullptr) return;
    if (mode != nullptr && std::string_view(mode) == "External") return;
    // attribute() hands back expat's own memory, which lasts only for this callback, so the id,
    // type and target are copied into strings here. A repeated id overwrites the earlier entry.
    relationships[id] = {type != nullptr ? type : "", resolve_target(base_dir_, target)};
  }
  void on_end(std::string_view) override {}

  std::map<std::string, Relationship> relationships;

 private:
  std::string base_dir_;
};

class WorkbookPartHandler : public SaxHandler {
 public:
  void on_start(std::string_view name, const char** attributes) override {
    if (name == "sheet") {
      const char* sheet_name = attribute(attributes, "name");
      // Asking for the bare "id" finds "r:id", while the separate "sheetId" attribute does not
      // match. A sheet lacking either attribute is still listed, with empty text.
      const char* id = attribute(attributes, "id");
      sheets.emplace_back(sheet_name != nullptr ? sheet_name : "", id != nullptr ? id : "");
    } else if (name == "workbookPr") {
      const char* flag = attribute(attributes, "date1904");
      date1904 =
          flag != nullptr && (std::string_view(flag) == "1" || std::string_view(flag) == "true");
    }
  }
  void on_end(std::string_view) override {}

  std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
  bool date1904 = false;
};

// Builds the name of the .rels part from its owner: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and the empty owner, meaning the package itself, gives
// "_rels/.rels". Where there is no such part the map is empty and find_related() goes to its
// fallback name.
std::map<std::string, Relationship> read_relationships(const Archive& archive,
                                                       const std::string& owner) {
  const std::string dir = directory_of(owner);
  const std::string rels = archive.find(dir + "_rels/" + owner.substr(dir.size()) + ".rels");
  if (rels.empty()) return {};
  RelationshipsHandler handler(dir);
  parse_part(archive, rels, handler);
  return std::move(handler.relationships);
}

// Only the end of the type URI is compared, since the transitional and strict forms of the format
// use different prefixes. The leading slash in the suffixes passed here makes the whole last
// segment match.
bool has_type(const Relationship& r, std::string_view suffix) { return r.type.ends_with(suffix); }

// Tries the matching relationships in the order of their ids as text ("rId10" before "rId2") and
// takes the first whose part is in the archive. A dangling relationship therefore hides neither a
// later one nor the fallback; an empty result means nothing was found.
std::string find_related(const Archive& archive, const std::map<std::string, Relationship>& rels,
                         std::string_view type_suffix, const std::string& fallback) {
  for (const auto& [id, r] : rels) {
    if (has_type(r, type_suffix)) {
      const std::string stored = archive.find(r.target);
      if (!stored.empty()) return stored;
    }
  }
  return archive.find(fallback);
}

}  // namespace
}  // namespace detail

namespace detail {

std::unique_ptr<WorkbookData> open_workbook(const std::string& path, const ReadOptions& options) {
  Archive archive = Archive::open(path);

  const auto package = read_relationships(archive, "");
  const std::string book_part =
      find_related(archive, package, "/officeDocument", "xl/workbook.xml");
  if (book_part.empty()) {
    throw WorkbookError("Excelファイルを開けません: " + path +
                        " (xlsx形式ではありません: xl/workbook.xml がありません)");
  }
  WorkbookPartHandler book;
  parse_part(archive, book_part, book);
  const auto rels = read_relationships(archive, book_part);

  // The archive moves into the result here, so the calls below must go through data->archive; the
  // local one is moved from.
  auto data = std::make_unique<WorkbookData>(
      WorkbookData{std::move(archive), {}, {}, {}, {}, {}, {}, options});
  data->date1904 = book.date1904;
  for (auto& [name, id] : book.sheets) {
    SheetEntry entry{name, {}};
    const auto found = rels.find(id);
    // A sheet whose relationship or part is absent keeps an empty part name. It still appears in
    // the list, and the error comes only when sheet() is asked for that name.
    if (found != rels.end()) entry.part = data->archive.find(found->second.target);
    data->names.push_back(name);
    data->sheets.push_back(std::move(entry));
  }
  // Only the name of the shared strings part is settled here. The fallback sits beside the
  // workbook part, wherever that was found.
  data->shared_part = find_related(data->archive, rels, "/sharedStrings",
                                   directory_of(book_part) + "sharedStrings.xml");
  const std::string styles =
      find_related(data->archive, rels, "/styles", directory_of(book_part) + "styles.xml");
  if (!styles.empty()) data->styles = read_styles(data->archive, styles);
  return data;
}

}  // namespace detail

Workbook Workbook::open(const std::string& path, const ReadOptions& options) {
  return Workbook(detail::open_workbook(path, options));
}

Workbook::Workbook(std::unique_ptr<detail::WorkbookData> data) : data_(std::move(data)) {}
// Defaulted here rather than in the header, where WorkbookData is only declared and unique_ptr
// could not delete it. A moved-from Workbook holds no data, so its accessors must not be called.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

const std::string& Workbook::path() const { return data_->archive.path(); }

const std::vector<std::string>& Workbook::sheet_names() const { return data_->names; }

bool Workbook::has_sheet(const std::string& name) const {
  return std::find(data_->names.begin(), data_->names.end(), name) != data_->names.end();
}

Sheet Workbook::sheet(const std::string& name) const {
  const auto found = std::find_if(data_->sheets.begin(), data_->sheets.end(),
                                  [&](const detail::SheetEntry& s) { return s.name == name; });
  if (found == data_->sheets.end()) throw WorkbookError("シートが見つかりません: '" + name + "'");
  if (found->part.empty()) {
    throw WorkbookError("Excelファイルを読めません: " + path() + " (シート '" + name +
                        "' の部品がありません)");
  }
  return Sheet(detail::read_sheet(*data_, *found));
}

namespace {
// One shared instance backs the default-constructed Sheets, so their accessors can use data_
// without a null check. The function-local static is initialised once even when threads race to
// it.
const std::shared_ptr<const detail::SheetData>& empty_sheet() {
  static const auto empty = std::make_shared<const detail::SheetData>();
  return empty;
}
}  // namespace

Sheet::Sheet() : data_(empty_sheet()) {}
Sheet::Sheet(std::shared_ptr<const detail::SheetData> data) : data_(std::move(data)) {}

// row_begin holds one entry more than there are rows: row r owns the stored cells from
// row_begin[r] up to, not including, row_begin[r + 1]. With {0, 3, 3, 5} there are three rows, and
// row 1 is empty.
std::size_t Sheet::row_count() const { return data_->row_begin.size() - 1; }

std::size_t Sheet::column_count() const { return data_->column_count; }

std::size_t Sheet::row_width(std::size_t row) const {
  if (row + 1 >= data_->row_begin.size()) return 0;
  const std::uint32_t end = data_->row_begin[row + 1];
  return end > data_->row_begin[row] ? data_->cells.stored(end - 1).column + 1u : 0;
}

Cell Sheet::cell(std::size_t row, std::size_t col) const {
  if (row + 1 >= data_->row_begin.size()) return Cell{};
  const std::uint32_t begin = data_->row_begin[row];
  const std::uint32_t end = data_->row_begin[row + 1];
  if (begin == end) return Cell{};
  const detail::CellStore& cells = data_->cells;
  const std::uint32_t width = cells.stored(end - 1).column + 1u;
  if (col >= width) return Cell{};
  // Columns rise without repeats within a row, so as many cells as the width means no gaps, and
  // the cell for `col` sits exactly `col` places after begin.
  if (end - begin == width) return cells[begin + col];  // a full row: direct index
  // The first cell of the row at or right of `col`.
  std::uint32_t low = begin;
  // For stored columns 0, 2, 5 and col 3: the middle cell, 2, is smaller, so the search moves to
  // the last one; 5 is not smaller, count drops to 0 and low rests on 5. That is not 3, so the
  // result is Empty.
  std::uint32_t count = end - begin;
  while (count > 0) {
    const std::uint32_t half = count / 2;
    if (cells.stored(low + half).column < col) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (low == end || cells.stored(low).column != col) return Cell{};
  return cells[low];
}

void Sheet::column(std::size_t col, std::size_t first, std::size_t count, Cell* out) const {
  const detail::CellStore& cells = data_->cells;
  const std::vector<std::uint32_t>& row_begin = data_->row_begin;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t row = first + i;
    if (row + 1 >= row_begin.size()) {
      // The rows after this one are past the end too, so the rest of the buffer is filled at once.
      // `out` must have room for `count` cells.
      std::fill(out + i, out + count, Cell{});
      return;
    }
    const std::uint32_t begin = row_begin[row];
    const std::uint32_t end = row_begin[row + 1];
    // A row stored whole to at least `col` holds the cell at its place.
    if (end - begin > col && cells.stored(begin + col).column == col) {
      out[i] = cells[begin + col];
    } else {
      out[i] = cell(row, col);
    }
  }
}

std::vector<Cell> Sheet::row(std::size_t row) const {
  // Starts with Empty cells over the full width and drops each stored cell at its own column, so
  // gaps stay Empty.
  std::vector<Cell> out(row_width(row));
  if (out.empty()) return out;
  for (std::uint32_t i = data_->row_begin[row]; i < data_->row_begin[row + 1]; ++i) {
    out[data_->cells.stored(i).column] = data_->cells[i];
  }
  return out;
}

}  // namespace plexaro::addresslist::xlsx
