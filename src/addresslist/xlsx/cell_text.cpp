// Values in their text form, serial day numbers and cell references.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so the leap day comes last; January and February belong to the year
  // before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is shifted first to round down, which keeps
  // yoe within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 and February month 11. For 1899-12-30 the month is 9, giving (153 * 9 + 2) /
  // 5 + 30 - 1 = 304.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie between 0000-03-01 and 1970-01-01. For 1899-12-30: 4 * 146097 + 109511 -
  // 719468 = -25569.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil, on the same March-based years and 400-year eras of 146097 days.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far; a plain division by 365 would run into the next year
  // too early.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp 10 and 11 are January and February, which the next line moves into the following calendar
  // year.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

const std::int64_t kSerialBase = days_from_civil(1899, 12, 30);
// Serial 61 is 1900-03-01; below it the format counts a 29 February 1900 that never was.
constexpr std::int64_t kFirstTrueSerial = 61;
constexpr double kMaxSerial = 2958466.0;  // 10000-01-01

// Needs exactly `count` ASCII digits. On failure `i` stays put, but `value` may already be
// overwritten.
bool read_digits(std::string_view s, std::size_t& i, std::size_t count, unsigned& value) {
  if (i + count > s.size()) return false;
  value = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  i += count;
  return true;
}

// "HH:MM[:SS[.fff]]" from position i to the end or a zone designator.
bool read_time(std::string_view s, std::size_t& i, double& seconds) {
  unsigned h = 0, mi = 0, sec = 0;
  if (!read_digits(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !read_digits(s, i, 2, mi)) {
    return false;
  }
  double fraction = 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!read_digits(s, i, 2, sec)) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      double scale = 0.1;
      ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        fraction += (s[i++] - '0') * scale;
        scale /= 10;
      }
    }
  }
  // Hour 24 and second 60 pass: 24:00 gives 86400 seconds, which iso_to_serial turns into one
  // whole day.
  if (h > 24 || mi > 59 || sec > 60) return false;
  seconds = h * 3600.0 + mi * 60.0 + sec + fraction;
  // A zone designator is dropped: the format stores wall-clock values.
  if (i < s.size() && s[i] == 'Z') ++i;
  // The offset is skipped unread, so 10:00+02:00 stays 10:00.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) i = s.size();
  return i == s.size();
}

std::string two(unsigned v) {
  char buf[3] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10), 0};
  return buf;
}

// Expects less than a day. The fraction appears only when it is not zero: 1500000 gives
// 00:00:01.500000.
std::string time_text(std::int64_t micros_of_day) {
  const auto secs = static_cast<unsigned>(micros_of_day / 1000000);
  const auto micros = static_cast<unsigned>(micros_of_day % 1000000);
  std::string out = two(secs / 3600) + ":" + two(secs / 60 % 60) + ":" + two(secs % 60);
  if (micros != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, ".%06u", micros);
    out += buf;
  }
  return out;
}

// The shortest digits that read back as the same double, laid out as Python writes a float:
// positional for exponents -4..15, else d.ddde+XX.
std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Whole values print without a fraction, 12.0 as 12; the 1e16 bound also keeps the cast within
  // long long.
  if (value == std::floor(value) && std::fabs(value) < 1e16) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, end);
  const std::size_t e = sci.find('e');
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string mantissa = sci.substr(0, e);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  std::string out = negative ? "-" : "";
  // One digit goes before the point and the exponent has at least two: 0.000015 becomes 1.5e-05.
  if (exponent < -4 || exponent >= 16) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
  }
  // 0.00125 is 1.25e-03, so two zeros go between the point and the digits 125.
  if (exponent < 0)
    return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // For 1234.5 the exponent is 3, so the point follows the fourth digit.
  const auto point = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= point) return out + digits + std::string(point - digits.size(), '0');
  return out + digits.substr(0, point) + "." + digits.substr(point);
}

std::string date_text(double serial) {
  // Written as a negation so that NaN fails it too; what is no valid date prints as a plain
  // number.
  if (!(serial >= 0 && serial < kMaxSerial)) return number_text(serial);
  auto day = static_cast<std::int64_t>(std::floor(serial));
  // Serials near today carry about a microsecond of float noise; the format keeps milliseconds.
  auto micros =
      static_cast<std::int64_t>(std::llround((serial - static_cast<double>(day)) * 86400e3)) * 1000;
  // Rounding can reach 24:00:00.000; the carry makes that midnight of the next day.
  if (micros >= 86400000000LL) {
    micros -= 86400000000LL;
    ++day;
  }
  // Serials below 1 are a time alone: 0.75 gives 18:00:00.
  if (day == 0) return time_text(micros);
  // Makes up for the false leap day: serial 1 becomes base + 2, 1900-01-01. Serial 60 gives
  // 1900-03-01, as 61 does.
  if (day < kFirstTrueSerial) ++day;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(kSerialBase + day, y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return std::string(buf) + " " + time_text(micros);
}

}  // namespace

namespace detail {

bool iso_to_serial(std::string_view s, double& serial) {
  std::size_t i = 0;
  // A colon in third place marks a time without a date, since a date has a year digit there; 12:00
  // gives 0.5.
  if (s.size() >= 3 && s[2] == ':') {
    double seconds = 0;
    if (!read_time(s, i, seconds)) return false;
    serial = seconds / 86400.0;
    return true;
  }
  unsigned y = 0, m = 0, d = 0;
  if (!read_digits(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !read_digits(s, i, 2, m) ||
      i >= s.size() || s[i++] != '-' || !read_digits(s, i, 2, d)) {
    return false;
  }
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  double seconds = 0;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != ' ') return false;
    ++i;
    if (!read_time(s, i, seconds)) return false;
  }
  std::int64_t day = days_from_civil(y, m, d) - kSerialBase;
  // Undoes the shift of date_text: 1900-01-01 is 2 days after the base and gets serial 1.
  if (day < kFirstTrueSerial) --day;
  serial = static_cast<double>(day) + seconds / 86400.0;
  return true;
}

}  // namespace detail

std::string cell_text_form(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Empty:
      return {};
    case CellKind::Number:
      return number_text(cell.number);
    case CellKind::Boolean:
      return cell.boolean ? "True" : "False";
    case CellKind::DateTime:
      return date_text(cell.number);
    case CellKind::Text:
    case CellKind::Error:
      // Copied, so the result does not depend on the storage that cell.text views.
      return std::string(cell.text);
  }
  return {};
}

// Takes capital letters followed by digits and nothing else. `row` and `col` count from 0 and are
// written only on success: B3 gives row 2, column 1.
bool parse_cell_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
  std::size_t i = 0;
  std::uint32_t c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
    // Letters are digits 1..26 with no zero: AB is 1 * 26 + 2 = 28, so column 27 from 0.
    c = c * 26 + static_cast<std::uint32_t>(ref[i] - 'A' + 1);
    // Checked at each letter, so a long run is refused before c can wrap.
    if (c > kMaxColumns) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  std::uint32_t r = 0;
  const std::size_t digits_from = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
    r = r * 10 + static_cast<std::uint32_t>(ref[i] - '0');
    if (r > kMaxRows) return false;
    ++i;
  }
  // Refuses trailing characters, a missing row number and row 0, which would wrap in r - 1.
  if (i != ref.size() || i == digits_from || r == 0) return false;
  row = r - 1;
  col = c - 1;
  return true;
}

}  // namespace plexaro::addresslist::xlsx
