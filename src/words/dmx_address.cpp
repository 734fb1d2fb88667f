/*
 * Converts a DMX address between its universe and address pair, the absolute number and the dotted
 * notation. absolute and from_absolute both divide by 512 rounding down, so negative values follow
 * the same numbering as positive ones. parse_notation reads its two numbers with read_digit_run
 * and then asks absolute whether the result fits 32 bits.
 */
#include "words/dmx_address.h"

#include <limits>

#include "text/text.h"

namespace plexaro::dmx {

std::optional<std::int32_t> Address::absolute() const {
  // 512 * t + m with m in 0..511: the address is split by floor division first, so no step can
  // overflow, and t needs only a range test.
  constexpr std::int64_t kWidth = kUniverseChannels;
  std::int64_t k = address / kWidth;
  std::int64_t m = address % kWidth;
  // C++ division rounds toward zero, so a negative remainder is moved up. Universe 1, address -3
  // gives k = -1 and m = 509, then t = -1, and -512 + 509 is -3 again.
  if (m < 0) {
    m += kWidth;
    --k;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Tested before adding, because signed overflow is undefined; the smallest sum is refused next,
  // since t subtracts one more.
  if ((k > 0 && universe > kMax - k) || (k < 0 && universe < kMin - k)) return std::nullopt;
  const std::int64_t sum = universe + k;
  if (sum == kMin) return std::nullopt;
  const std::int64_t t = sum - 1;
  // 512 * t + m lies in the 32-bit range exactly when t lies in -2^22 .. 2^22 - 1.
  constexpr std::int64_t kLimit = (std::int64_t{1} << 31) / kWidth;
  static_assert(kLimit * kWidth == std::int64_t{1} << 31);
  if (t < -kLimit || t > kLimit - 1) return std::nullopt;
  return static_cast<std::int32_t>(t * kWidth + m);
}

// Widening to 64 bits first keeps the subtraction defined for the smallest int32. Absolute 513
// becomes 512, then t = 1 and m = 0: universe 2, address 1.
Address Address::from_absolute(std::int32_t absolute) {
  const std::int64_t zero_based = std::int64_t{absolute} - 1;
  std::int64_t t = zero_based / kUniverseChannels;
  std::int64_t m = zero_based % kUniverseChannels;
  if (m < 0) {
    m += kUniverseChannels;
    --t;
  }
  return Address{t + 1, m + 1};
}

std::string Address::notation() const {
  std::string digits = std::to_string(address);
  // Only padded when not negative, as the zeros would land before the minus sign; four or more
  // digits stay whole.
  if (address >= 0 && digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::to_string(universe) + "." + digits;
}

std::optional<Address> parse_notation(std::u32string_view text) {
  const text::DigitRun universe = text::read_digit_run(text);
  if (universe.length == 0 || !universe.value) return std::nullopt;
  if (universe.length >= text.size() || text[universe.length] != U'.') return std::nullopt;
  const std::u32string_view rest = text.substr(universe.length + 1);
  const text::DigitRun address = text::read_digit_run(rest);
  // Requiring the digits to fill the rest refuses "1.017x". Padding is not required: "1.17" reads
  // like "1.017".
  if (address.length == 0 || address.length != rest.size() || !address.value) return std::nullopt;
  const Address read{*universe.value, *address.value};
  if (read.universe < 1 || read.address < 1 || read.address > kUniverseChannels)
    return std::nullopt;
  // This bounds the universe from above: 4194304.511 is the last that fits, at 2147483647.
  if (!read.absolute()) return std::nullopt;
  return read;
}

}  // namespace plexaro::dmx
