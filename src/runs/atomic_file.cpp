#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "runs/platform_files.h"
#include "runs/runs.h"

namespace plexaro::runs {

namespace {

// Unique within the process (counter) and across processes and runs (time and thread).
std::filesystem::path temp_path_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned long long> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  std::filesystem::path name = path.filename();
  name += ".tmp-" + std::to_string(stamp) + "-" + std::to_string(thread % 100000) + "-" +
          std::to_string(counter++);
  return path.parent_path() / name;
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
  std::string reason = err != 0 ? std::generic_category().message(err) : "I/O error";
  throw std::runtime_error(what + ": " + detail::path_text(path) + ": " + reason);
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temp = temp_path_beside(path);
  {
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) fail("ファイルを作成できません", temp, errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      int err = errno;
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      fail("ファイルを書き込めません", temp, err);
    }
    out.close();
    if (!out) {
      int err = errno;
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      fail("ファイルを書き込めません", temp, err);
    }
  }
  std::error_code ec;
  // Replaces an existing file in one step on both platforms, so a reader sees the old file or
  // the new one, never a part of either.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw std::runtime_error("ファイルを置き換えられません: " + detail::path_text(path) + ": " +
                             ec.message());
  }
}

}  // namespace plexaro::runs
