// Reading one sheet: its shared strings beside it, and a large sheet part by two parsers at once.
//
// Parsing, not inflating, is what a large sheet costs, and one expat parser cannot be shared
// between threads. So a second parser, over a zip handle of its own, inflates the part up to a
// row start tag past its middle and parses from there as a document "<worksheet><sheetData>" +
// the rest, while the first parser reads from the start. When the first parser meets that very
// tag in that very state, it pauses and takes the second one's cells instead of reading on. The
// two read the same bytes in the same state (no document type is allowed, hence no entities
// beyond the predefined ones), so the cells and the faults are those of one parser; whenever the
// second parser fails or cannot start, the first one simply reads on and reports what it finds.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include <expat.h>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/sheet_handler.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// Below this the second parser's start-up is not worth it.
constexpr std::uint64_t kSplitFrom = 4u << 20;
// The second parser also inflates the part's first half (deflate cannot seek), so it starts
// somewhat past the middle for the two to end together.
constexpr std::uint64_t kSplitPercent = 57;
// How far past that point a row start is looked for.
constexpr std::uint64_t kSearchLimit = 4u << 20;
constexpr std::string_view kRowStart = "<row ";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// True when the part begins as a UTF-8 document, so that a document made of its tail reads the
// same bytes the same way.
bool utf8_document(std::string_view head) {
  if (head.size() < 4 || std::memchr(head.data(), '\0', 4) != nullptr) return false;
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  if (!head.starts_with("<?xml")) return head.starts_with("<");
  const std::size_t end = head.find("?>");
  if (end == std::string_view::npos) return false;
  const std::string_view declaration = head.substr(0, end);
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return true;
  at = declaration.find_first_of("\"'", at);
  if (at == std::string_view::npos) return false;
  const std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return false;
  return equals_ignoring_case(declaration.substr(at + 1, close - at - 1), "utf-8");
}

// Per mille of the part's size; negative: no forced split.
std::atomic<int> forced_split{-1};
std::atomic<std::uint64_t> joined{0};

// Where the tail parser starts looking for a row start; nullopt: read the part in one go.
std::optional<std::uint64_t> split_from(std::uint64_t size) {
  const int forced = forced_split.load();
  if (forced >= 0) return size * static_cast<std::uint64_t>(forced) / 1000;
  if (size < kSplitFrom || std::thread::hardware_concurrency() < 4) return std::nullopt;
  return size * kSplitPercent / 100;
}

}  // namespace

void force_split_for_tests(std::optional<double> fraction) {
  forced_split.store(fraction ? static_cast<int>(std::clamp(*fraction, 0.0, 1.0) * 1000) : -1);
}

std::uint64_t tails_joined() { return joined.load(); }

std::unique_ptr<Tail> read_tail(const WorkbookData& book, const SheetEntry& sheet,
                                SplitPoint& split) {
  // However this ends, the head parser may be waiting to hear where the tail starts.
  struct Told {
    SplitPoint& split;
    ~Told() {
      std::int64_t unknown = SplitPoint::kUnknown;
      split.offset.compare_exchange_strong(unknown, SplitPoint::kNone);
      split.offset.notify_all();
    }
  } told{split};
  const std::uint64_t from = split.from;
  const auto give_up = [&split] {
    split.abandoned.store(true);
    return nullptr;
  };
  try {
    const Archive own = Archive::open(book.archive.path());
    PartStream stream = own.open_part(sheet.part);
    auto buffer = std::make_unique<char[]>(kChunk);
    // Find the row start: `window` holds the last bytes of the previous chunk and this one, so
    // that a tag across two chunks is found too.
    std::string window;
    std::uint64_t window_at = 0;  // part offset of window[0]
    std::size_t found = std::string::npos;
    for (bool first = true;; first = false) {
      if (split.abandoned.load(std::memory_order_relaxed)) return nullptr;
      const std::size_t got = stream.read(buffer.get(), kChunk);
      if (got == 0) return give_up();
      if (first && !utf8_document(std::string_view(buffer.get(), got))) return give_up();
      const std::size_t keep = std::min(window.size(), kRowStart.size() - 1);
      window_at += window.size() - keep;
      window.erase(0, window.size() - keep);
      window.append(buffer.get(), got);
      if (window_at + window.size() > from) {
        const std::size_t start = from > window_at ? static_cast<std::size_t>(from - window_at) : 0;
        found = window.find(kRowStart, start);
        if (found != std::string::npos) break;
        if (window_at + window.size() > from + kSearchLimit) return give_up();
      }
    }
    split.offset.store(static_cast<std::int64_t>(window_at + found), std::memory_order_release);
    split.offset.notify_all();

    auto tail = std::make_unique<Tail>();
    tail->data = std::make_unique<SheetData>();
    tail->data->row_begin.clear();
    tail->handler = std::make_unique<SheetHandler>(book, *tail->data);
    const std::uint64_t at = window_at + found;
    tail->handler->start_as_tail(
        split, split.size > at ? 1.05 * static_cast<double>(split.size - at) / split.size : 1.0);
    const ParserPtr parser = make_parser(*tail->handler);
    if (!parser) return give_up();
    const auto feed = [&](std::string_view bytes, bool last) {
      return XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()),
                       last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    };
    if (!feed("<worksheet><sheetData>", false) ||
        !feed(std::string_view(window).substr(found), false)) {
      return give_up();
    }
    window = std::string();
    for (;;) {
      if (split.abandoned.load(std::memory_order_relaxed)) return nullptr;
      const std::size_t got = stream.read(buffer.get(), kChunk);
      if (!feed(std::string_view(buffer.get(), got), got == 0)) return give_up();
      if (got == 0) break;
    }
    tail->handler->parser = nullptr;
    return tail;
  } catch (...) {
    // Whatever stopped the tail, the head parser meets it too and reports it.
    return give_up();
  }
}

std::shared_ptr<const SheetData> read_sheet(WorkbookData& book, const SheetEntry& sheet) {
  // The shared strings on a thread and zip handle of their own (libzip reads one file of an
  // archive at a time), while this thread parses the sheet.
  std::future<std::shared_ptr<const SharedStrings>> strings;
  if (!book.shared) {
    if (book.shared_part.empty()) {
      book.shared = std::make_shared<const SharedStrings>();
    } else {
      try {
        strings =
            std::async(std::launch::async, [path = book.archive.path(), part = book.shared_part] {
              const Archive own = Archive::open(path);
              return read_shared_strings(own, part, Inflate::Inline);
            });
      } catch (const std::system_error&) {
        book.shared = read_shared_strings(book.archive, book.shared_part);  // no thread to be had
      }
    }
  }
  auto data = std::make_shared<SheetData>();
  data->row_begin.clear();
  SheetHandler handler(book, *data);
  SplitPoint split;
  std::future<std::unique_ptr<Tail>> tail;
  split.size = book.archive.declared_size(sheet.part);
  if (const auto from = split_from(split.size)) {
    split.from = *from;
    try {
      tail = std::async(std::launch::async,
                        [&book, &sheet, &split] { return read_tail(book, sheet, split); });
    } catch (const std::system_error&) {
      // No thread to be had: one parser reads it all.
    }
  }
  if (tail.valid()) {
    handler.watch_split(&split, [&] {
      std::unique_ptr<Tail> rest = tail.get();
      if (!rest) return true;
      handler.append_tail(*rest->handler);
      joined.fetch_add(1);
      return false;
    });
  }
  std::exception_ptr sheet_error;
  try {
    parse_part(book.archive, sheet.part, handler, &handler.declared_size);
  } catch (...) {
    sheet_error = std::current_exception();
  }
  if (tail.valid()) {
    split.abandoned.store(true);
    tail.wait();
  }
  // Faults in the order a reader that took the parts one by one would meet them: the shared
  // strings first, then the sheet's cells in sheet order.
  if (strings.valid()) book.shared = strings.get();
  data->shared = book.shared;
  if (const auto bad = handler.resolve(*data->shared)) book.archive.fail(sheet.part, *bad);
  if (sheet_error) std::rethrow_exception(sheet_error);
  handler.finish();
  return data;
}

}  // namespace plexaro::addresslist::xlsx::detail
