// Replacing a file that someone is reading: the reader keeps the old bytes or gets the new ones,
// and on Windows a reader that lets go soon does not make the replacement fail.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace plexaro::platform {
namespace {

// A file that cannot be opened reads as an empty string, so comparisons with real content still
// fail.
std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_all(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so no handle of the test itself
  // stands in the way of the replacement.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ReplaceFile, ReplacesTheTargetAndRemovesTheSource) {
  const test_support::TempDir dir;
  const auto target = path_from_utf8(dir.file("パッチ 出力.xml"));
  const auto source = path_from_utf8(dir.file("パッチ 出力.xml.tmp"));
  write_all(target, "old");
  write_all(source, "new");
  // An error code converts to false when it holds no error, so EXPECT_FALSE means success here.
  EXPECT_FALSE(replace_file(source, target));
  EXPECT_EQ(read_all(target), "new");
  EXPECT_FALSE(std::filesystem::exists(source));
}

TEST(ReplaceFile, WaitsForAReaderThatLetsGoSoon) {
  const test_support::TempDir dir;
  const auto target = dir.path() / "generated_patch.xml";
  const auto source = dir.path() / "generated_patch.xml.tmp";
  write_all(target, "old");
  write_all(source, "new");
  // Held by pointer so that the other thread can close the file by destroying the stream.
  auto reader = std::make_unique<std::ifstream>(target, std::ios::binary);
  ASSERT_TRUE(*reader);
  // Lets go after 300 ms, while replace_file may already be waiting. The lambda refers to the
  // local reader, so the thread has to be joined before that goes out of scope.
  std::thread release([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    reader.reset();
  });
  const std::error_code ec = replace_file(source, target);
  // Joined before the checks, so the file is read only after the other handle is gone.
  release.join();
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(read_all(target), "new");
}

TEST(ReplaceFile, ReaderThatHoldsOnGetsAClearErrorAndTheOldFileStays) {
#ifndef _WIN32
  GTEST_SKIP() << "an open reader never blocks a rename on POSIX";
#else
  const test_support::TempDir dir;
  const auto target = dir.path() / "generated_patch.xml";
  const auto source = dir.path() / "generated_patch.xml.tmp";
  write_all(target, "old");
  write_all(source, "new");
  std::ifstream reader(target, std::ios::binary);
  ASSERT_TRUE(reader);
  // Here a true value is the error: the reader stays open during the whole call.
  EXPECT_TRUE(replace_file(source, target));
  reader.close();
  // Both files must be untouched, so a caller can try again with the same source.
  EXPECT_EQ(read_all(target), "old");
  EXPECT_EQ(read_all(source), "new");
#endif
}

}  // namespace
}  // namespace plexaro::platform
