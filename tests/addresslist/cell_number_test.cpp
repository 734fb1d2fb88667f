/*
 * Runs read_whole_number over a table of cells built in memory, each with the integer it should
 * give or nullopt. The helpers set a cell's kind together with the one field that belongs to it.
 * The expectations are that numbers are cut toward zero, booleans give 1 or 0, and texts must be
 * whole numbers as they stand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "addresslist/address_list.h"

namespace plexaro::addresslist {
namespace {

xlsx::Cell number(double n) {
  xlsx::Cell c;
  c.kind = xlsx::CellKind::Number;
  c.number = n;
  return c;
}

// The kind can be overridden so that an error cell can carry "12", which shows that the kind
// decides and not the text.
xlsx::Cell text(std::string_view s, xlsx::CellKind kind = xlsx::CellKind::Text) {
  xlsx::Cell c;
  c.kind = kind;
  c.text = s;
  return c;
}

xlsx::Cell boolean(bool b) {
  xlsx::Cell c;
  c.kind = xlsx::CellKind::Boolean;
  c.boolean = b;
  return c;
}

struct WholeCase {
  const char* what;
  xlsx::Cell cell;
  std::optional<std::int64_t> expected;
};

TEST(ReadWholeNumber, ReadsNumbersBooleansAndWholeNumberTexts) {
  xlsx::Cell date;
  date.kind = xlsx::CellKind::DateTime;
  // A whole number in itself, so the nullopt expected for it can only come from the kind.
  date.number = 45413;
  const double inf = std::numeric_limits<double>::infinity();
  // The range limits are uneven: -2^63 is an exact double and fits, while 2^63 is the first double
  // too large for int64.
  const WholeCase cases[] = {
      {"12.9", number(12.9), 12},
      {"-3.5", number(-3.5), -3},
      {"0.9", number(0.9), 0},
      {"-7.9", number(-7.9), -7},
      {"2^62", number(4611686018427387904.0), 4611686018427387904},
      {"-2^63", number(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min()},
      {"2^63", number(9223372036854775808.0), std::nullopt},
      {"1e300", number(1e300), std::nullopt},
      {"-1e300", number(-1e300), std::nullopt},
      {"inf", number(inf), std::nullopt},
      {"-inf", number(-inf), std::nullopt},
      {"nan", number(std::nan("")), std::nullopt},
      {"true", boolean(true), 1},
      {"false", boolean(false), 0},
      {"' +12 '", text(" +12 "), 12},
      {"full-width 12", text("\uff11\uff12"), 12},
      {"-5", text("-5"), -5},
      {"12.0", text("12.0"), std::nullopt},
      {"1e3", text("1e3"), std::nullopt},
      {"16ch", text("16ch"), std::nullopt},
      {"all blank", text("  "), std::nullopt},
      {"empty text", text(""), std::nullopt},
      {"error #N/A", text("#N/A", xlsx::CellKind::Error), std::nullopt},
      {"error that reads like a number", text("12", xlsx::CellKind::Error), std::nullopt},
      {"no value", xlsx::Cell{}, std::nullopt},
      {"date", date, std::nullopt},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_whole_number(c.cell), c.expected);
  }
}

}  // namespace
}  // namespace plexaro::addresslist
