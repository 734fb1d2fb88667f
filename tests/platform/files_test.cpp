// Our own files: the atomic write, and the platform's line ends and folder texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace plexaro::platform {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps the line ends as they are on disk, so the checks see the exact bytes written.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Counts files and folders alike, but does not descend into subfolders.
std::size_t entries_in(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteFileAtomically, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  const test_support::TempDir dir;
  const std::filesystem::path target = dir.file("generated_patch.xml");
  // With longer old content, a write that only overwrote the beginning would leave a visible tail.
  std::ofstream(target, std::ios::binary) << "old content that is longer than the new one";
  write_file_atomically(target, "new\n");
  EXPECT_EQ(read_file(target), "new\n");
  // The target is the only entry, as a temporary file left beside it would make two.
  EXPECT_EQ(entries_in(target.parent_path()), 1u);
}

// What killed writes left beside the file goes at the next write; files that only look alike
// stay.
TEST(WriteFileAtomically, NextWriteRemovesStaleTemporaryFilesOfItsOwnName) {
  const test_support::TempDir dir;
  const std::filesystem::path folder = dir.file("importexport");
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / "generated_patch.xml";
  // The names to remove are the target's own name, ".tmp-" and exactly three groups of digits
  // joined by hyphens.
  const std::vector<std::string> stale = {"generated_patch.xml.tmp-81234567890-4242-0",
                                          "generated_patch.xml.tmp-1-2-3"};
  // Each name misses the pattern in its own way: no digits, two groups, four groups, an empty
  // middle group, another target, another ending, something before the name, something after it. A
  // looser match would delete files that belong to others.
  const std::vector<std::string> kept = {"generated_patch.xml.tmp-notes",
                                         "generated_patch.xml.tmp-1-2",
                                         "generated_patch.xml.tmp-1-2-3-4",
                                         "generated_patch.xml.tmp-1--3",
                                         "other.xml.tmp-1-2-3",
                                         "generated_patch.xml.bak",
                                         "xgenerated_patch.xml.tmp-1-2-3",
                                         "generated_patch.xml.tmp-1-2-3.keep"};
  for (const auto& name : stale) std::ofstream(folder / name) << "half a patch";
  for (const auto& name : kept) std::ofstream(folder / name) << "someone else's";
  // A folder of that name is not a file this program wrote.
  std::filesystem::create_directories(folder / "generated_patch.xml.tmp-7-8-9");

  write_file_atomically(target, "new\n");
  EXPECT_EQ(read_file(target), "new\n");
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(folder / name), "someone else's") << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "generated_patch.xml.tmp-7-8-9"));
  // The target, the eight kept files and the folder: ten entries in all.
  EXPECT_EQ(entries_in(folder), 1 + kept.size() + 1);
}

TEST(WriteFileAtomically, FailureThrowsWithTheReasonAndKeepsTheOldFile) {
  const test_support::TempDir dir;
  // A folder standing where the file should go cannot be replaced by a file.
  const std::filesystem::path blocked = dir.file("taken");
  // The inner folder makes it visible whether the contents survive the failed write.
  std::filesystem::create_directories(blocked / "inner");
  try {
    write_file_atomically(blocked, "x");
    // Reached only if nothing was thrown. Without it the test would pass silently, as the checks
    // on the message sit in the handler.
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("taken"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inner"));
  // The failed write must clean up after itself: only "taken" may remain in the parent folder.
  EXPECT_EQ(entries_in(blocked.parent_path()), 1u);

  try {
    // The parent folder does not exist, and the write must report that instead of creating it.
    write_file_atomically(std::filesystem::path(dir.file("missing")) / "f.xml", "x");
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("f.xml"));
#ifndef _WIN32
    // Checked on POSIX only, since Windows words the same error differently.
    EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
#endif
  }
}

#ifndef _WIN32
TEST(PlatformFiles, PosixReadsConsoleBackslashesAsSeparatorsAndKeepsLineFeeds) {
  // On POSIX a backslash is an ordinary character in a file name, so without the conversion the
  // whole text would become one path component.
  EXPECT_EQ(folder_path_from_text("C:\\x\\importexport"),
            std::filesystem::path("C:/x/importexport"));
  EXPECT_EQ(
      utf8_from_path(folder_path_from_text("/show/ドライブ\\importexport") / "generated_patch.xml"),
      "/show/ドライブ/importexport/generated_patch.xml");
  // The counterpart of the Windows case below: line feeds stay single here.
  EXPECT_EQ(with_platform_line_ends("a\nb\n"), "a\nb\n");
}
#else
TEST(PlatformFiles, WindowsWritesCrLf) {
  // Each line feed gains a carriage return, including the one at the very end.
  EXPECT_EQ(with_platform_line_ends("a\nb\n"), "a\r\nb\r\n");
}
#endif

}  // namespace
}  // namespace plexaro::platform
