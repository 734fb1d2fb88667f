// A folder of its own under the system's temporary folder for the life of the object, removed
// with everything in it. Tests and benches make every file they need in one of these.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace plexaro::test_support {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "plexaro-test") {
    // Time and a counter, so parallel test programs and several folders in one never meet.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // A UTF-8 path for `name` (UTF-8) inside the folder.
  std::string file(const std::string& name) const {
    const auto u8 =
        (path_ / std::filesystem::path(std::u8string(name.begin(), name.end()))).u8string();
    return std::string(u8.begin(), u8.end());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace plexaro::test_support
