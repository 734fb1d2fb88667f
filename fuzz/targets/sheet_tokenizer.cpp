// The tokenizer against expat, the reference: for every sheet part, the tokenizer either hands it
// over or fills exactly the cells that expat fills (kinds, values, texts, placement), and it
// never takes a part that expat refuses. The same for a shared-strings part and its items.
//
// Input: the first byte picks how many bytes each read hands over (so that every construct is
// also met cut in two); the second byte the styles and whether the rest is a sheet part or a
// shared-strings part; the rest is that part.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/sheet_handler.h"
#include "fuzz_support.h"

namespace {

namespace detail = plexaro::addresslist::xlsx::detail;
namespace xlsx = plexaro::addresslist::xlsx;

struct ExpatFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

detail::ReadBytes reader_over(std::string_view bytes, std::size_t step) {
  return [bytes, step, at = std::size_t{0}](char* out, std::size_t n) mutable {
    const std::size_t count = std::min({n, step, bytes.size() - at});
    std::memcpy(out, bytes.data() + at, count);
    at += count;
    return count;
  };
}

// The store as text: row index, columns and every cell's kind, value and text (a shared-string
// cell before resolving has a null text and its index as number).
std::string described(const detail::SheetData& data) {
  std::string out = std::to_string(data.column_count) + "|";
  for (const std::uint32_t b : data.row_begin) out += std::to_string(b) + ",";
  out += "|";
  for (std::size_t i = 0; i < data.cells.size(); ++i) {
    const xlsx::Cell& cell = data.cells[i];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &cell.number, sizeof bits);
    out += std::to_string(data.cells.stored(i).column) + ":" +
           std::to_string(static_cast<int>(cell.kind)) + ":" + std::to_string(bits) + ":" +
           (cell.boolean ? "T" : "F") + ":" +
           (cell.text.data() == nullptr ? std::string("null") : plexaro::fuzz::shown(cell.text)) +
           ";";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t step = 1 + data[0] % 64 * (data[0] >= 128 ? 997 : 1);
  detail::Styles styles;
  styles.date_xf = {0, 1, static_cast<std::uint8_t>(data[1] & 1)};
  const bool date1904 = (data[1] & 2) != 0;
  const std::string_view part(reinterpret_cast<const char*>(data) + 2, size - 2);
  if ((data[1] & 4) != 0) {
    std::shared_ptr<const detail::SharedStrings> by_expat;
    try {
      by_expat = detail::parse_shared_strings(
          reader_over(part, 4096), [](const std::string& why) { throw ExpatFault(why); });
    } catch (const ExpatFault&) {
    }
    const auto by_tokenizer = detail::tokenize_shared_strings(reader_over(part, step));
    if (!by_tokenizer) return 0;  // handed over
    PLEXARO_FUZZ_CHECK(by_expat != nullptr, "the tokenizer took a part that expat refuses");
    PLEXARO_FUZZ_CHECK(by_tokenizer->items == by_expat->items, plexaro::fuzz::shown(part));
    return 0;
  }

  detail::SheetData by_expat;
  by_expat.row_begin.clear();
  bool expat_read = true;
  {
    detail::SheetHandler handler(styles, date1904, by_expat);
    handler.declared_size = part.size();
    try {
      detail::parse_bytes(
          reader_over(part, 4096), handler, [](const std::string& why) { throw ExpatFault(why); },
          4096);
      handler.finish();
    } catch (const ExpatFault&) {
      expat_read = false;
    }
  }

  detail::SheetData by_tokenizer;
  by_tokenizer.row_begin.clear();
  detail::SheetHandler handler(styles, date1904, by_tokenizer);
  handler.declared_size = part.size();
  if (!detail::tokenize_sheet(reader_over(part, step), handler)) return 0;  // handed over
  handler.finish();
  PLEXARO_FUZZ_CHECK(expat_read, "the tokenizer took a part that expat refuses");
  PLEXARO_FUZZ_CHECK(described(by_tokenizer) == described(by_expat), plexaro::fuzz::shown(part));
  return 0;
}
