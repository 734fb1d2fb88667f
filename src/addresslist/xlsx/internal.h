// Inside of the workbook reader: the zip archive with its size guards, the guarded SAX driver and
// the stores that back Cell::text. Not part of the reader's face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "addresslist/xlsx/workbook.h"

struct zip;
struct zip_file;
struct zip_source;
struct zip_error;
typedef struct XML_ParserStruct* XML_Parser;

namespace plexaro::addresslist::xlsx::detail {

// Caps that keep a hostile file from exhausting memory or time. A workbook part that inflates
// past kMaxPartBytes, or a large part that inflates more than kMaxRatio times its compressed size,
// is refused; both are checked on the declared sizes and again while inflating, since the
// declared sizes may lie.
inline constexpr std::uint64_t kMaxPartBytes = 512ull << 20;
inline constexpr std::uint64_t kRatioCheckFrom = 16ull << 20;
inline constexpr std::uint64_t kMaxRatio = 200;

// The one platform-specific step: a libzip source over the file at a UTF-8 path.
zip_source* open_file_source(const std::string& utf8_path, zip_error* error);
bool file_exists(const std::string& utf8_path);

class PartStream;

class Archive {
 public:
  static Archive open(const std::string& path);
  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  const std::string& path() const { return path_; }
  // The stored name of `part` (exact match, else ignoring case); empty when absent.
  std::string find(const std::string& part) const;
  // Streams `part` (a name that find() gave) through the guards.
  PartStream open_part(const std::string& part) const;

  [[noreturn]] void fail(const std::string& part, const std::string& why) const;

 private:
  Archive(std::string path, zip* archive) : path_(std::move(path)), zip_(archive) {}
  std::string path_;
  zip* zip_ = nullptr;
};

class PartStream {
 public:
  PartStream(const Archive& archive, std::string part, zip_file* file, std::uint64_t declared,
             std::uint64_t compressed);
  PartStream(PartStream&&) noexcept;
  PartStream& operator=(PartStream&&) = delete;
  ~PartStream();
  // Up to `n` inflated bytes; 0 at the end. Throws WorkbookError when a guard trips.
  std::size_t read(char* out, std::size_t n);
  std::uint64_t declared_size() const { return declared_; }

 private:
  const Archive* archive_;
  std::string part_;
  zip_file* file_;
  std::uint64_t declared_;
  std::uint64_t compressed_;
  std::uint64_t total_ = 0;
};

// A SAX handler for one part. Element names reach it without their namespace prefix. A handler
// never lets an exception cross expat: failures are recorded with stop() and raised by parse_part.
class SaxHandler {
 public:
  virtual ~SaxHandler() = default;
  virtual void on_start(std::string_view name, const char** attributes) = 0;
  virtual void on_end(std::string_view name) = 0;
  // Called only while `collect_text` is set.
  virtual void on_text(std::string_view) {}

  void stop(std::string why);
  bool collect_text = false;
  bool stopped = false;
  std::string error;
  XML_Parser parser = nullptr;
};

// Parses `part` (a stored name) with `handler`; a document type declaration is refused, and
// malformed XML is an error naming the part. `declared_size` receives the part's declared size.
void parse_part(const Archive& archive, const std::string& part, SaxHandler& handler,
                std::uint64_t* declared_size = nullptr);

// The attribute value named `name` (prefix-insensitive when `name` has none), or nullptr.
const char* attribute(const char** attributes, std::string_view name);
std::string_view local_name(const char* name);

// Decodes the _xHHHH_ escapes of the format in place.
void decode_escapes(std::string& text);

// Texts that cells view; blocks never move once written.
class TextArena {
 public:
  std::string_view store(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> large_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

struct SharedStrings {
  std::string pool;
  std::vector<std::string_view> items;
};

struct Styles {
  std::vector<std::uint8_t> date_xf;  // per cellXfs index: 1 when its format shows a date or time
  bool is_date(std::size_t xf) const { return xf < date_xf.size() && date_xf[xf] != 0; }
};

bool is_date_format_code(std::string_view code);
bool is_builtin_date_format(std::uint32_t id);
// Serial day number (1900 system) of an ISO 8601 date, date-time or time; false when unreadable.
bool iso_to_serial(std::string_view iso, double& serial);

struct SheetData {
  std::vector<std::uint32_t> row_begin{0};  // row r's cells are [row_begin[r], row_begin[r+1])
  std::vector<std::uint32_t> cols;          // ascending within a row
  std::vector<Cell> cells;                  // values only; Empty cells are never stored
  std::size_t column_count = 0;
  TextArena arena;
  std::shared_ptr<const SharedStrings> shared;
};

struct SheetEntry {
  std::string name;
  std::string part;  // stored zip name; empty when the workbook names a part it lacks
};

struct WorkbookData {
  Archive archive;
  std::vector<SheetEntry> sheets;
  std::vector<std::string> names;
  std::shared_ptr<const SharedStrings> shared;
  Styles styles;
  bool date1904 = false;
};

std::shared_ptr<const SharedStrings> read_shared_strings(const Archive& archive,
                                                         const std::string& part);
Styles read_styles(const Archive& archive, const std::string& part);
std::shared_ptr<const SheetData> read_sheet(const WorkbookData& book, const SheetEntry& sheet);

}  // namespace plexaro::addresslist::xlsx::detail
