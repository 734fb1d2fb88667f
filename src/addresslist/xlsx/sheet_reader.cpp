// Reading one sheet: the workbook's shared strings first (once), then the sheet part by our own
// tokenizer, or by expat when the tokenizer hands it over.
#include <exception>
#include <memory>
#include <string>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/sheet_handler.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

std::shared_ptr<SheetData> empty_store() {
  auto data = std::make_shared<SheetData>();
  data->row_begin.clear();
  return data;
}

// The sheet as the tokenizer reads it; null when it hands over or meets any fault, which the
// expat path then meets again and words.
std::shared_ptr<const SheetData> read_with_tokenizer(const WorkbookData& book,
                                                     const SheetEntry& sheet) {
  try {
    PartStream stream = book.archive.open_part(sheet.part);
    auto data = empty_store();
    SheetHandler handler(book.styles, book.date1904, *data);
    handler.declared_size = stream.declared_size();
    if (!with_part_bytes(stream, book.options, [&handler](const ReadBytes& read) {
          return tokenize_sheet(read, handler);
        })) {
      return nullptr;
    }
    data->shared = book.shared;
    if (handler.resolve(*data->shared)) return nullptr;
    handler.finish();
    return data;
  } catch (const WorkbookError&) {
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<const SheetData> read_sheet(WorkbookData& book, const SheetEntry& sheet,
                                            SheetPath path) {
  // Faults in the order a reader that takes the parts one by one meets them: the shared strings
  // first, then the sheet's cells in sheet order.
  if (!book.shared) {
    book.shared = book.shared_part.empty()
                      ? std::make_shared<const SharedStrings>()
                      : read_shared_strings(book.archive, book.shared_part, path, book.options);
  }
  if (path == SheetPath::Tokenizer) {
    if (auto data = read_with_tokenizer(book, sheet)) return data;
  }
  auto data = empty_store();
  SheetHandler handler(book.styles, book.date1904, *data);
  std::exception_ptr sheet_error;
  try {
    parse_part(book.archive, sheet.part, handler, &handler.declared_size);
  } catch (...) {
    sheet_error = std::current_exception();
  }
  // A shared-string index out of range in a cell before the sheet's fault comes first.
  data->shared = book.shared;
  if (const auto bad = handler.resolve(*data->shared)) book.archive.fail(sheet.part, *bad);
  if (sheet_error) std::rethrow_exception(sheet_error);
  handler.finish();
  return data;
}

}  // namespace plexaro::addresslist::xlsx::detail
