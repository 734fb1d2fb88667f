// The Internal-drive search and the importexport folder derived from its path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "fuzz_support.h"

namespace {

using plexaro::fuzz::shown;

// Takes any text, not just a path the search returned; an empty one must give exactly
// "\..\importexport".
void check_derived(std::string_view drive_path) {
  const std::string folder = plexaro::console::derive_importexport_dir(drive_path);
  PLEXARO_FUZZ_CHECK(folder.find('/') == std::string::npos, shown(drive_path));
  constexpr std::string_view tail = "\\importexport";
  PLEXARO_FUZZ_CHECK(folder.size() >= tail.size() &&
                         folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0,
                     shown(drive_path));
  // Replacing characters one for one keeps the length, so an index into `slashed` or `folder`'s
  // kept part is also an index into drive_path.
  std::string slashed(drive_path);
  for (char& c : slashed) {
    if (c == '/') c = '\\';
  }
  constexpr std::string_view shows = "/shows";
  if (drive_path.size() >= shows.size() &&
      drive_path.substr(drive_path.size() - shows.size()) == shows) {
    // The ending is replaced, not stepped out of: "C:/x/shows" gives "C:\x\importexport".
    PLEXARO_FUZZ_CHECK(
        folder == slashed.substr(0, slashed.size() - shows.size()) + std::string(tail),
        shown(drive_path));
  } else {
    // Everything before the appended "\..\importexport" is the path less its trailing slashes.
    PLEXARO_FUZZ_CHECK(
        folder.size() >= 16 && folder.compare(folder.size() - 16, 16, "\\..\\importexport") == 0,
        shown(drive_path));
    // 16 is the length of "\..\importexport". For "C:/x/" the folder is "C:\x\..\importexport",
    // `kept` is "C:\x", and the one character left over in `slashed` is a backslash.
    const std::string kept = folder.substr(0, folder.size() - 16);
    PLEXARO_FUZZ_CHECK(slashed.compare(0, kept.size(), kept) == 0 &&
                           slashed.find_first_not_of('\\', kept.size()) == std::string::npos,
                       shown(drive_path));
    // Looks at the original text because `slashed` no longer tells the two slashes apart: a final
    // '/' must be gone, while a final backslash may stay.
    PLEXARO_FUZZ_CHECK(kept.empty() || drive_path[kept.size() - 1] != '/', shown(drive_path));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto path = plexaro::console::find_internal_drive_path(reply);
  if (path) {
    PLEXARO_FUZZ_CHECK(!path->empty(), shown(reply));
    PLEXARO_FUZZ_CHECK(path->find('\'') == std::string::npos, shown(reply));
    PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(*path), shown(reply));
    // A path must be valid UTF-8 even when the reply is not, so it can be searched for literally
    // only in a valid reply.
    if (plexaro::fuzz::is_valid_utf8(reply)) {
      PLEXARO_FUZZ_CHECK(reply.find("path='" + *path + "'") != std::string_view::npos,
                         shown(reply));
    }
    check_derived(*path);
  }
  // A complete entry appended after the reply leaves an earlier find as it was and is found
  // where the reply held none.
  const auto with_entry = plexaro::console::find_internal_drive_path(
      std::string(reply) + "\nname='Internal'\tpath='C:/x/shows'");
  // The leading line feed puts the entry on a line of its own even if the reply breaks off in the
  // middle of one.
  PLEXARO_FUZZ_CHECK(with_entry.has_value(), shown(reply));
  if (path) PLEXARO_FUZZ_CHECK(*with_entry == *path, shown(reply));
  check_derived(reply);
  return 0;
}
