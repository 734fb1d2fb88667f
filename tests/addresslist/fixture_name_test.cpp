/*
 * Feeds names to parse_fixture_name, which splits a type, a parenthesised group ending in a
 * channel count and "ch", and a closing number. A name that does not fit comes back whole as the
 * type, without a count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "addresslist/address_list.h"

namespace plexaro::addresslist {
namespace {

// The empty name needs no "*", as its whole name is the empty text anyway.
struct NameCase {
  std::string name;
  std::string type_name;  // "*" stands for the whole name
  std::optional<std::int64_t> channel_count;
};

TEST(ParseFixtureName, SplitsNamesOfTheFormAndKeepsOthersWhole) {
  // Where several groups would do, the last one counts: "A (1ch) 2 (3ch) 4" gives the type "A
  // (1ch) 2" and 3 channels. Only the digits right before "ch" are read, so "(1 2ch)" gives 2. A
  // count that overflows makes the whole name a misfit instead of dropping just the count.
  const NameCase cases[] = {
      {"Spot (16ch) 1", "Spot", 16},
      {"Spot(16ch)1", "Spot", 16},
      {"LED Bar (RGB, 12ch) 7", "LED Bar", 12},
      {"Wash (Mode 2 16ch) 10", "Wash", 16},
      {"X (1 2ch) 1", "X", 2},
      {"Beam (Spot) (24ch) 3", "Beam (Spot)", 24},
      {"A (1ch) 2 (3ch) 4", "A (1ch) 2", 3},
      {"A (1(2ch) 3", "A", 2},
      {"(8ch) 1", "", 8},
      {"Spot (\uff11\uff16ch) \uff11", "Spot", 16},
      {"Par (8ch) (RGBW) 1", "*", std::nullopt},
      {"Head (Mode 1 (14ch)) 5", "*", std::nullopt},
      {"Spot (16CH) 1", "*", std::nullopt},
      {"Spot (16 ch) 1", "*", std::nullopt},
      {"Spot (16ch)", "*", std::nullopt},
      {"Spot (16ch) 1a", "*", std::nullopt},
      // Beyond the worked examples.
      {"", "", std::nullopt},
      {"Dim (0ch) 1", "Dim", 0},
      {"Dim (0012ch) 1", "Dim", 12},
      {"Spot (16ch ) 1", "*", std::nullopt},
      {"Spot (16ch) 1 ", "*", std::nullopt},
      {"Spot \uff0816ch\uff09 1", "*", std::nullopt},          // full-width parentheses
      {"Spot\u3000(16ch)\u30001", "Spot", 16},                 // ideographic space
      {"  Spot  (16ch) 1", "Spot", 16},                        // blanks before the type
      {"Spot\nWash (16ch) 1", "*", std::nullopt},              // LF in the type part
      {"Spot\n(16ch)\n1", "Spot", 16},                         // LF as a blank around
      {"Spot (Mode\n16ch) 1", "Spot", 16},                     // LF inside the group
      {"Spot (99999999999999999999ch) 1", "*", std::nullopt},  // count beyond 64 bits
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [type_name, channel_count] = parse_fixture_name(c.name);
    // Resolves the "*" shorthand, so a misfit must match its name to the last blank.
    EXPECT_EQ(type_name, c.type_name == "*" ? c.name : c.type_name);
    EXPECT_EQ(channel_count, c.channel_count);
  }
}

}  // namespace
}  // namespace plexaro::addresslist
