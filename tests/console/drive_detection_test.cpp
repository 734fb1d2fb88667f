// Finding the Internal drive in a SelectDrive reply and deriving the importexport folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.h"

namespace plexaro::console {
namespace {

// A drive path in the spelling a reply gives it and the folder expected from it; the input mostly
// uses forward slashes, the result only backslashes.
struct DeriveCase {
  const char* drive_path;
  const char* folder;
};

// Two outcomes are pinned. A path ending in exactly "/shows" has that ending replaced, so "/shows"
// alone gives "\importexport". Any other path loses its trailing slashes and gets
// "\..\importexport". A closing slash, a capital S or backslashes are enough to miss the first
// form: "C:/ConsoleData/shows/" becomes "C:\ConsoleData\shows\..\importexport", which still names
// the same folder as the short form.
TEST(DeriveImportexportDir, FollowsTheDriveLayout) {
  const DeriveCase cases[] = {
      {"C:/ConsoleData/shows", "C:\\ConsoleData\\importexport"},
      {"C:/ConsoleData/shows/", "C:\\ConsoleData\\shows\\..\\importexport"},
      {"D:/ConsoleData", "D:\\ConsoleData\\..\\importexport"},
      {"D:/ConsoleData//", "D:\\ConsoleData\\..\\importexport"},
      {"C:/ConsoleData/Shows", "C:\\ConsoleData\\Shows\\..\\importexport"},
      {"C:\\ConsoleData\\shows", "C:\\ConsoleData\\shows\\..\\importexport"},
      {"/shows", "\\importexport"},
      {"C:/Users/照明/MA Lighting/shows", "C:\\Users\\照明\\MA Lighting\\importexport"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(derive_importexport_dir(c.drive_path), c.folder) << c.drive_path;
  }
}

// Only the start of the path decides: one ASCII letter, a colon and a separator. "C:shows" fails
// because Windows resolves it against the current folder of drive C. Two leading separators fail
// on both builds, so accepting a single leading "/" on POSIX must not let "//host/share" through.
TEST(AbsoluteLocalPath, OnlyAFolderOfThisPcFromItsRoot) {
  const struct {
    const char* path;
    bool local;
  } cases[] = {
      {"C:/ConsoleData/shows", true},
      {"d:\\ConsoleData", true},
      {"Z:/", true},
      {"C:/../../shows", true},  // from a root, whatever follows
      {"//198.51.100.7/share/shows", false},
      {"\\\\198.51.100.7\\share\\shows", false},
      {"\\\\?\\UNC\\host\\share", false},
      {"\\\\?\\C:\\shows", false},
      {"//./pipe/shows", false},
      {"/\\host\\share", false},
      {"../../../../etc/shows", false},
      {"shows", false},
      {"C:shows", false},
      {"1:/shows", false},
      {"CC:/shows", false},
      {"", false},
      {"/", false},
#ifdef _WIN32
      {"/ConsoleData/shows", false},  // the root of whichever drive is current
      {"\\ConsoleData\\shows", false},
#else
      {"/tmp/console/shows", true},  // the simulator's drive on a POSIX build
      {"\\ConsoleData\\shows", false},
#endif
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed path
  // tells which row failed.
  for (const auto& c : cases) {
    EXPECT_EQ(is_absolute_local_path(c.path), c.local) << c.path;
  }
}

struct SearchCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::string reply;
  // Empty when no drive counts; a drive listed with path='' is expected to give this too, not an
  // empty string.
  std::optional<std::string> path;
};

class InternalDriveSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(InternalDriveSearch, Finds) {
  EXPECT_EQ(find_internal_drive_path(GetParam().reply), GetParam().path);
}

// The first single-quoted pair with a non-empty path wins: in "empty_path_skipped" the first pair
// has path='', so the search goes on to "D:/Later". Name and path need white space between them
// and nothing else; a line break or U+3000 will do. A path holding a line break comes back
// unchanged here, and it is fetch_importexport_dir that refuses it.
INSTANTIATE_TEST_SUITE_P(
    Replies, InternalDriveSearch,
    ::testing::Values(
        SearchCase{"plain",
                   "SelectDrive\r\n1 name='Internal' path='C:/ConsoleData/shows'\r\n"
                   "2 name='USB' path='E:/'\r\n",
                   "C:/ConsoleData/shows"},
        SearchCase{"first_of_two",
                   "name='Internal' path='C:/A/shows' name='Internal' path='C:/B/shows'",
                   "C:/A/shows"},
        SearchCase{"empty_path_skipped", "name='Internal' path='' name='Internal' path='D:/Later'",
                   "D:/Later"},
        SearchCase{"empty_path_only", "name='Internal' path=''", std::nullopt},
        SearchCase{"double_quotes", "name=\"Internal\" path=\"C:/x/shows\"", std::nullopt},
        SearchCase{"double_quotes_then_valid",
                   "name=\"Internal\" path=\"C:/x\" name='Internal' path='C:/y'", "C:/y"},
        SearchCase{"name_and_path_on_two_lines", "name='Internal'\r\n  path='C:/two/shows'",
                   "C:/two/shows"},
        SearchCase{"path_across_line_break", "name='Internal' path='C:/a\r\nb'", "C:/a\r\nb"},
        SearchCase{"unicode_white_space_between", "name='Internal'\u3000path='C:/w'", "C:/w"},
        SearchCase{"no_white_space_between", "name='Internal'path='C:/x'", std::nullopt},
        SearchCase{"other_text_between", "name='Internal' type=1 path='C:/x'", std::nullopt},
        SearchCase{"other_case", "name='internal' path='C:/x'", std::nullopt},
        SearchCase{"unclosed_path", "name='Internal' path='C:/x", std::nullopt},
        SearchCase{"other_drive_only", "name='USB' path='E:/'", std::nullopt},
        SearchCase{"empty_reply", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plexaro::console
