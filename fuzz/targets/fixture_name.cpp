// parse_fixture_name over arbitrary names: a fit gives a trimmed one-line type name that the name
// itself holds, and a count the name states; anything else comes back whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "addresslist/address_list.h"
#include "fuzz_support.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plexaro;
  const std::string name(reinterpret_cast<const char*>(data), size);
  const auto [type_name, count] = addresslist::parse_fixture_name(name);

  if (!count) {
    PLEXARO_FUZZ_CHECK(type_name == name, fuzz::shown(name));
    return 0;
  }
  PLEXARO_FUZZ_CHECK(*count >= 0, fuzz::shown(name));
  PLEXARO_FUZZ_CHECK(name.find("ch)") != std::string::npos, fuzz::shown(name));
  PLEXARO_FUZZ_CHECK(text::trim(type_name) == type_name, fuzz::shown(name));
  PLEXARO_FUZZ_CHECK(type_name.find('\n') == std::string::npos, fuzz::shown(name));
  PLEXARO_FUZZ_CHECK(fuzz::is_valid_utf8(type_name), fuzz::shown(name));
  if (!fuzz::is_valid_utf8(name)) return 0;
  PLEXARO_FUZZ_CHECK(name.find(type_name) != std::string::npos, fuzz::shown(name));
  // Without parentheses of its own the type name must come back from the plainest form that
  // carries the same type and count.
  if (type_name.find_first_of("()") == std::string::npos) {
    const std::string plain = type_name + " (" + std::to_string(*count) + "ch) 1";
    const auto again = addresslist::parse_fixture_name(plain);
    PLEXARO_FUZZ_CHECK(again.first == type_name && again.second == count, fuzz::shown(name));
  }
  return 0;
}
