// A DMX address as the patch file, the patch check, the universe map and the console's read-back
// all speak of it: a universe, an address within it, the absolute address that numbers the
// channels of all universes one after another, and the console's notation 1.017.
// Pure values and functions: any thread may use them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plexaro::dmx {

// The channels of one universe: an address runs 1..kUniverseChannels, and absolute addresses
// count in steps of it.
inline constexpr std::int64_t kUniverseChannels = 512;
// The console's largest universe number.
inline constexpr std::int64_t kMaxUniverse = 256;

struct Address {
  std::int64_t universe = 0;
  std::int64_t address = 0;

  // (universe - 1) * 512 + address, exactly; nullopt where it does not fit a signed 32-bit
  // integer, which is what the patch file's Address is read into on the console. Universe 0 and
  // other values outside the console's range are no failure here: they give the number they
  // give (universe 0, address 1 gives -511).
  std::optional<std::int32_t> absolute() const;
  // The address that an absolute address stands for, the address within 1..512 (so absolute 0
  // is universe 0, address 512).
  static Address from_absolute(std::int32_t absolute);
  // The console's notation: the universe, a dot, the address with at least three digits
  // ("1.017"; a negative address as it is: "1.-3").
  std::string notation() const;

  bool operator==(const Address&) const = default;
};

// The console's notation read back: decimal digits (any script), a dot, decimal digits, nothing
// else. nullopt for any other form and for what no patch can be: a universe below 1, an address
// outside 1..512, or an absolute address that does not fit (a listed 36028797018963969.001 is
// no 1.001).
std::optional<Address> parse_notation(std::u32string_view text);

}  // namespace plexaro::dmx
