#include <cmath>

#include "addresslist/address_list.h"
#include "text/text.h"

namespace plexaro::addresslist {

std::optional<std::int64_t> read_whole_number(const xlsx::Cell& cell) {
  switch (cell.kind) {
    case xlsx::CellKind::Number: {
      if (!std::isfinite(cell.number)) return std::nullopt;
      const double whole = std::trunc(cell.number);
      // 2^63 is exact in a double; every double below it and at or above -2^63 converts exactly.
      constexpr double limit = 9223372036854775808.0;
      if (whole >= limit || whole < -limit) return std::nullopt;
      return static_cast<std::int64_t>(whole);
    }
    case xlsx::CellKind::Boolean:
      return cell.boolean ? 1 : 0;
    case xlsx::CellKind::Text:
      return text::parse_whole_number(cell.text);
    case xlsx::CellKind::Empty:
    case xlsx::CellKind::Error:
    case xlsx::CellKind::DateTime:
      break;
  }
  return std::nullopt;
}

}  // namespace plexaro::addresslist
