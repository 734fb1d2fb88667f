/*
 * Pins down how an address, a universe and a channel in it, turns into one absolute number and
 * into dotted text, and back from both. A universe spans 512 channels and counts from 1, so the
 * absolute number is (universe - 1) * 512 + address. Results outside 32 bits give nullopt, and
 * reading text is stricter than computing.
 */
#include "words/dmx_address.h"

#include <gtest/gtest.h>

#include <limits>

namespace plexaro::dmx {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Only the result has to fit: {1, 600} gives 600 and {0, 1} gives -512 + 1 = -511. In the wrapping
// cases the product is 2^55 * 512 = 2^64, which 64 bits would turn into 0.
TEST(DmxAddress, AbsoluteExactlyOrNotAtAll) {
  struct Case {
    std::int64_t universe, address;
    std::optional<std::int32_t> absolute;
  };
  const Case cases[] = {
      {1, 1, 1},
      {1, 512, 512},
      {2, 1, 513},
      {3, 100, 1124},
      {1, 600, 600},
      {0, 1, -511},
      {-1, -1, -1025},
      {4194304, 511, 2147483647},  // the largest the file holds
      {4194304, 512, std::nullopt},
      {-4194303, 0, -2147483647 - 1},  // the smallest
      {-4194303, -1, std::nullopt},
      // Wrapped in 64 bits, these were 1 and 513.
      {36028797018963969, 1, std::nullopt},
      {36028797018963970, 1, std::nullopt},
      {kMax, kMax, std::nullopt},
      {kMin, kMin, std::nullopt},
      {kMin, kMax, std::nullopt},
      {1, kMin, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.universe) + "." + std::to_string(c.address));
    EXPECT_EQ((Address{c.universe, c.address}.absolute()), c.absolute);
  }
}

// The division must round down, not toward zero, to keep the channel in 1 to 512 at zero and
// below: 0 is {0, 512}, since -1 * 512 + 512 = 0.
TEST(DmxAddress, FromAbsoluteAndBack) {
  for (const std::int32_t absolute :
       {1, 512, 513, 1124, 131072, 0, -511, -512, std::numeric_limits<std::int32_t>::max(),
        std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(absolute);
    const Address address = Address::from_absolute(absolute);
    EXPECT_GE(address.address, 1);
    EXPECT_LE(address.address, kUniverseChannels);
    EXPECT_EQ(address.absolute(), absolute);
  }
  EXPECT_EQ(Address::from_absolute(1124), (Address{3, 100}));
  EXPECT_EQ(Address::from_absolute(0), (Address{0, 512}));
}

TEST(DmxAddress, Notation) {
  EXPECT_EQ((Address{1, 17}.notation()), "1.017");
  EXPECT_EQ((Address{2, 1}.notation()), "2.001");
  EXPECT_EQ((Address{12, 512}.notation()), "12.512");
  EXPECT_EQ((Address{0, 1000}.notation()), "0.1000");
  EXPECT_EQ((Address{-1, -3}.notation()), "-1.-3");
}

// Text has limits that absolute() lacks: 1.513 is refused here although {1, 600} converts, and a
// trailing blank is not trimmed.
TEST(DmxAddress, ParseNotationRefusesWhatNoPatchCanBe) {
  struct Case {
    std::u32string text;
    std::optional<Address> read;
  };
  const Case cases[] = {
      {U"1.017", Address{1, 17}},
      {U"256.512", Address{256, 512}},
      {U"１.０１７", Address{1, 17}},  // full-width digits
      {U"4194304.511", Address{4194304, 511}},
      {U"4194304.512", std::nullopt},
      {U"36028797018963969.001", std::nullopt},
      {U"99999999999999999999.001", std::nullopt},
      {U"0.001", std::nullopt},
      {U"1.000", std::nullopt},
      {U"1.513", std::nullopt},
      {U"1.", std::nullopt},
      {U".1", std::nullopt},
      {U"1.1.1", std::nullopt},
      {U"1.017 ", std::nullopt},
      {U"-1.001", std::nullopt},
      {U"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(parse_notation(c.text), c.read);
  }
}

}  // namespace
}  // namespace plexaro::dmx
