// The console's listing replies: parse_fixturetype_text and parse_group_numbers never fail,
// give trimmed one-line fields, and read their own entries back from a plain rendering.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzz_support.h"
#include "text/text.h"

namespace {

using plexaro::fuzz::shown;
namespace text = plexaro::text;

std::size_t occurrences(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t pos = haystack.find(needle); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + 1)) {
    ++n;
  }
  return n;
}

bool has_line_break(const std::string& s) {
  for (const char32_t c : text::to_u32(s)) {
    if (c == U'\n' || c == U'\r' || (c >= 0x0B && c <= 0x0C) || (c >= 0x1C && c <= 0x1E) ||
        c == 0x85 || c == 0x2028 || c == 0x2029) {
      return true;
    }
  }
  return false;
}

void check_field(const std::string& field, std::string_view reply) {
  PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(field), shown(reply));
  PLEXARO_FUZZ_CHECK(text::trim(field) == field, shown(field));
  PLEXARO_FUZZ_CHECK(!has_line_break(field), shown(field));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using plexaro::console::FixtureTypeEntry;
  const std::string_view reply(reinterpret_cast<const char*>(data), size);

  const auto entries = plexaro::console::parse_fixturetype_text(reply);
  PLEXARO_FUZZ_CHECK(entries.size() <= occurrences(reply, "FixtureType"), shown(reply));
  std::string rendered;
  std::vector<FixtureTypeEntry> renderable;
  for (const auto& e : entries) {
    PLEXARO_FUZZ_CHECK(e.No >= 0, shown(reply));
    for (const auto* field :
         {&e.LongName, &e.ShortName, &e.Manufacturer, &e.DMXFootprint, &e.Mode}) {
      check_field(*field, reply);
    }
    // With every used column filled, two blanks between columns give the same entry back.
    if (!e.LongName.empty() && !e.ShortName.empty() && !e.Manufacturer.empty() &&
        !e.DMXFootprint.empty() && !e.Mode.empty()) {
      rendered += "FixtureType " + std::to_string(e.No) + "  1  " + e.LongName + "  " +
                  e.ShortName + "  " + e.Manufacturer + "  M  " + e.DMXFootprint + "  0  " +
                  e.Mode + "  Yes\r\n";
      renderable.push_back(e);
    }
  }
  PLEXARO_FUZZ_CHECK(plexaro::console::parse_fixturetype_text(rendered) == renderable,
                     shown(reply) + " rendered " + shown(rendered));

  const auto groups = plexaro::console::parse_group_numbers(reply);
  PLEXARO_FUZZ_CHECK(groups.size() <= occurrences(reply, "Group"), shown(reply));
  std::string group_lines;
  for (const auto number : groups) {
    PLEXARO_FUZZ_CHECK(number >= 0, shown(reply));
    group_lines += "Group 1 " + std::to_string(number) + " x\n";
  }
  PLEXARO_FUZZ_CHECK(plexaro::console::parse_group_numbers(group_lines) == groups, shown(reply));
  return 0;
}
