// Inside of the workbook reader: the zip archive with its size guards, the guarded SAX driver and
// the stores that back Cell::text. Not part of the reader's face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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

// A libzip source over the file at a UTF-8 path.
zip_source* open_file_source(const std::string& utf8_path, zip_error* error);
bool file_exists(const std::string& utf8_path);
// True for an OLE compound file (source not yet opened) whose directory holds the stream in
// which Excel keeps a password-protected workbook.
bool holds_encrypted_package(zip_source* source);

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
  // The inflated size that the archive declares for `part`; 0 when unknown.
  std::uint64_t declared_size(const std::string& part) const;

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

// Inflates `stream` on a helper thread a few chunks ahead of the reader, so that inflating and
// reading overlap. Only the helper touches the stream (and so its archive) until this is
// destroyed, which stops and joins it. read() hands the bytes out in order, up to `n` at a time
// (0 at the end), and rethrows the guard's error where the stream met it.
class InflateAhead {
 public:
  explicit InflateAhead(PartStream& stream);
  ~InflateAhead();
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;
  std::size_t read(char* out, std::size_t n);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A handler's objection to what a part holds (a row number out of range, say), with its message.
// Under expat the handler records it with stop(); our tokenizer hands the part over on it, and
// expat, reading the part again, meets and words it.
class PartFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
  // After a callback paused the parser (XML_StopParser resumable): true to go on, false when the
  // handler has what it needs and the rest of the part is left unread.
  virtual bool resume_after_pause() { return true; }
  // Sets the element and text callbacks of `p`; the default ones call the three above. A handler
  // on a hot path sets its own to skip the virtual calls; its callbacks follow the same rules
  // (check `stopped`, honour `collect_text`, no exception across expat).
  virtual void install(XML_Parser p);

  void stop(std::string why);
  bool collect_text = false;
  bool stopped = false;
  std::string error;
  XML_Parser parser = nullptr;
};

// Where a part's inflated bytes come from: up to `n` bytes into `out`, 0 at the end; throws
// WorkbookError when a guard trips.
using ReadBytes = std::function<std::size_t(char* out, std::size_t n)>;

// Parses the bytes of `read` with `handler`, with the refusals of parse_part. `fail` is called
// with the reason of a fault and must throw. `chunk`: bytes asked of `read` at a time.
void parse_bytes(const ReadBytes& read, SaxHandler& handler,
                 const std::function<void(const std::string&)>& fail,
                 std::size_t chunk = 256 * 1024);

// Parses `part` (a stored name) with `handler`; a document type declaration is refused, and
// malformed XML is an error naming the part. `declared_size` receives the part's declared size.
void parse_part(const Archive& archive, const std::string& part, SaxHandler& handler,
                std::uint64_t* declared_size = nullptr);

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const;
};
using ParserPtr = std::unique_ptr<XML_ParserStruct, ParserFree>;
// A parser wired to `handler` with the same refusals as parse_part; null when out of memory.
ParserPtr make_parser(SaxHandler& handler);

// The attribute value named `name` (prefix-insensitive when `name` has none), or nullptr.
const char* attribute(const char** attributes, std::string_view name);
// The element name without its prefix. Runs for every element of every sheet: one pass.
inline std::string_view local_name(const char* name) {
  const char* start = name;
  const char* p = name;
  for (; *p != '\0'; ++p) {
    if (*p == ':') start = p + 1;
  }
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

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
  TextArena pool;  // grows without moving what the items view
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

// A stored value and its column in half the room of a Cell: a sheet of half a million cells
// spends its memory on these, and every page of it is a fault to fill.
struct StoredCell {
  union {
    double number;     // Number, DateTime; 0 for Boolean
    const char* text;  // Text, Error; null for a shared-string cell not yet resolved
  };
  std::uint32_t length;  // of `text`; the shared-string index while `text` is null
  std::uint8_t kind_code;
  bool boolean;
  std::uint16_t column;  // from 0; ascending within a row of the sheet

  CellKind kind() const { return static_cast<CellKind>(kind_code); }
  bool is_text() const { return kind() == CellKind::Text || kind() == CellKind::Error; }
  bool is_pending() const { return kind() == CellKind::Text && text == nullptr; }
  Cell cell() const {
    Cell c;
    c.kind = kind();
    c.boolean = boolean;
    if (is_text()) {
      c.text = std::string_view(text, length);
    } else {
      c.number = number;
    }
    return c;
  }
  static StoredCell number_of(CellKind kind, double number) {
    StoredCell s;
    s.number = number;
    s.length = 0;
    s.kind_code = static_cast<std::uint8_t>(kind);
    s.boolean = false;
    s.column = 0;
    return s;
  }
  static StoredCell text_of(CellKind kind, std::string_view text) {
    StoredCell s;
    s.text = text.data();
    s.length = static_cast<std::uint32_t>(text.size());
    s.kind_code = static_cast<std::uint8_t>(kind);
    s.boolean = false;
    s.column = 0;
    return s;
  }
  static StoredCell pending(std::uint32_t index) {
    StoredCell s;
    s.kind_code = static_cast<std::uint8_t>(CellKind::Text);
    s.boolean = false;
    s.column = 0;
    s.text = nullptr;
    s.length = index;
    return s;
  }
};
static_assert(sizeof(StoredCell) == 16);
static_assert(kMaxColumns - 1 <= UINT16_MAX);

// The cells of a sheet in fixed blocks, left unfilled until written: growing never copies them,
// nor holds the old and new copies at once (which a vector of half a million cells would, at
// twice their size).
class CellStore {
 public:
  std::size_t size() const { return size_; }
  Cell operator[](std::size_t i) const { return at(i).cell(); }
  StoredCell& stored(std::size_t i) { return at(i); }
  const StoredCell& stored(std::size_t i) const { return at(i); }
  void push_back(const StoredCell& cell) {
    if ((size_ & (kBlock - 1)) == 0) {
      blocks_.push_back(std::make_unique_for_overwrite<StoredCell[]>(kBlock));
    }
    blocks_.back()[size_ & (kBlock - 1)] = cell;
    ++size_;
  }

 private:
  static constexpr std::size_t kShift = 13;  // 8192 cells, 128 KiB a block
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  StoredCell& at(std::size_t i) const { return blocks_[i >> kShift][i & (kBlock - 1)]; }
  std::vector<std::unique_ptr<StoredCell[]>> blocks_;
  std::size_t size_ = 0;
};

struct SheetData {
  std::vector<std::uint32_t> row_begin{0};  // row r's cells are [row_begin[r], row_begin[r+1])
  CellStore cells;                          // values only; Empty cells are never stored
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
  // Shared strings are read with the first sheet and kept for later sheets: opening a workbook
  // only to list its sheets never pays for them.
  std::string shared_part;                      // stored zip name; empty when the workbook has none
  std::shared_ptr<const SharedStrings> shared;  // null until the first sheet is read
  Styles styles;
  bool date1904 = false;
  ReadOptions options;
};

// How a sheet part or the shared strings are read: by our own tokenizer, which hands anything
// unusual over to expat, or by expat alone, the reference that words every error.
enum class SheetPath { Tokenizer, Expat };
// The path of Workbook::sheet(). It has a file of its own so that the tests can link a second
// definition and run the whole reader suite on the expat path as well.
SheetPath default_sheet_path();

std::shared_ptr<const SharedStrings> read_shared_strings(const Archive& archive,
                                                         const std::string& part,
                                                         SheetPath path = default_sheet_path(),
                                                         const ReadOptions& options = {});
// The shared strings of `read` by the tokenizer (null when it hands them over), and by expat
// (`fail` as for parse_bytes).
std::shared_ptr<const SharedStrings> tokenize_shared_strings(const ReadBytes& read);
std::shared_ptr<const SharedStrings> parse_shared_strings(
    const ReadBytes& read, const std::function<void(const std::string&)>& fail);
Styles read_styles(const Archive& archive, const std::string& part);
// Hands the bytes of `stream` to `read_part`, inflated on a helper thread when `options` ask for
// it; the helper is joined before this returns or throws.
template <class ReadPart>
auto with_part_bytes(PartStream& stream, const ReadOptions& options, ReadPart read_part) {
  if (options.inflate_ahead) {
    InflateAhead ahead(stream);
    return read_part(ReadBytes([&ahead](char* out, std::size_t n) { return ahead.read(out, n); }));
  }
  return read_part(ReadBytes([&stream](char* out, std::size_t n) { return stream.read(out, n); }));
}

// What Workbook::open reads: the sheet list, the styles and where the shared strings are.
std::unique_ptr<WorkbookData> open_workbook(const std::string& path,
                                            const ReadOptions& options = {});

// Reads the shared strings too when `book` has not read them yet.
std::shared_ptr<const SheetData> read_sheet(WorkbookData& book, const SheetEntry& sheet,
                                            SheetPath path = default_sheet_path());

}  // namespace plexaro::addresslist::xlsx::detail
