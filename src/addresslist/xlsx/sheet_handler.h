// Inside of the sheet reader: the SAX handler that turns a sheet part into the cell store, and the
// meeting point of the two parsers that read a large sheet in two halves at once.
#pragma once

#include <expat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

// Where the second parser of a large sheet starts: a row start tag past the middle of the part.
// The first parser pauses there when it is in the state the second one started from; when
// either side finds it cannot be so, the first parser reads the whole part as usual.
struct SplitPoint {
  static constexpr std::int64_t kUnknown = -1;  // still looking
  static constexpr std::int64_t kNone = -2;     // the tail parser found none, or gave up
  std::uint64_t from = 0;                       // where the tail parser starts looking
  std::uint64_t size = 0;                       // declared size of the part
  // What the head parser made of the sheet's dimension, for the tail's reservations.
  std::atomic<std::uint64_t> cells_hint{0};
  std::atomic<std::uint64_t> rows_hint{0};
  std::atomic<std::int64_t> offset{kUnknown};  // byte offset of the '<' of that row's start tag
  std::atomic<bool> abandoned{false};
};

// "C59" for row 58, column 2 (both from 0).
std::string cell_label(std::uint32_t row, std::uint32_t col);

enum class ValueType : std::uint8_t { Number, Shared, FormulaText, Inline, Boolean, Error, Date };

class SheetHandler : public SaxHandler {
 public:
  SheetHandler(const WorkbookData& book, SheetData& out) : book_(book), out_(out) {}

  std::uint64_t declared_size = 0;

  void install(XML_Parser p) override;
  void on_start(std::string_view name, const char** attributes) override;
  void on_end(std::string_view name) override;
  void on_text(std::string_view text) override;
  bool resume_after_pause() override;

  // Head parser: watch for `split`; at it, pause and call `at_split`, which answers whether the
  // part must still be read on (no tail to join after all).
  void watch_split(SplitPoint* split, std::function<bool()> at_split);
  // Tail parser: it starts inside sheetData at a row that must carry its number, and expects
  // about `share` of the cells that `split` heard of.
  void start_as_tail(const SplitPoint& split, double share);

  // The cells of `tail` (a tail parser that read the rest of the part) joined behind these, as
  // if this handler had read them itself.
  void append_tail(SheetHandler& tail);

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
  void end(std::string_view name);
  void check_split();
  void reserve_for(const char* ref);
  void start_row(const char** attributes);
  void start_cell(const char** attributes);
  void finish_cell();
  void add(const Cell& cell);
  void sort_cells();
  std::uint32_t row_of(std::size_t i) const;
  std::string cell_name() const;
  [[noreturn]] void bad(const std::string& why);

  const WorkbookData& book_;
  SheetData& out_;
  std::string value_;
  std::string inline_;
  std::vector<std::uint32_t> rows_;  // only once cells came out of order
  std::size_t pending_ = 0;          // shared-string cells not yet resolved
  std::uint32_t row_ = 0;
  std::uint32_t next_row_ = 0;
  std::uint32_t cell_row_ = 0;
  std::uint32_t col_ = 0;
  std::uint32_t next_col_ = 0;
  std::uint32_t style_ = 0;
  int phonetic_depth_ = 0;
  int depth_ = 0;  // element depth, root = 1
  ValueType type_ = ValueType::Number;
  bool in_sheet_data_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool has_value_ = false;
  bool has_inline_ = false;
  bool unsorted_ = false;
  // Split reading.
  bool plain_root_ = false;        // the root is "worksheet", unprefixed
  bool plain_sheet_data_ = false;  // the open element at depth 2 is "sheetData", unprefixed
  bool tail_ = false;
  bool tail_row_seen_ = false;
  bool paused_ = false;
  SplitPoint* split_ = nullptr;
  std::function<bool()> at_split_;
};

// The rest of a large sheet from a row start at or past byte `split.from`, read over a zip handle
// and parser of its own; null when it could not be (the head parser then reads everything).
struct Tail {
  std::unique_ptr<SheetData> data;
  std::unique_ptr<SheetHandler> handler;
};
std::unique_ptr<Tail> read_tail(const WorkbookData& book, const SheetEntry& sheet,
                                SplitPoint& split);

}  // namespace plexaro::addresslist::xlsx::detail
