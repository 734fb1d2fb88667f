#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/platform.h"

namespace plexaro::platform {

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

// True for a name that temp_path_beside gave for this target: the target's name, ".tmp-" and
// three numbers joined by "-". Nothing else is ever taken for one of ours.
bool is_temp_name_of(const std::u8string& name, const std::u8string& target) {
  const std::u8string prefix = target + u8".tmp-";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  int numbers = 0;
  bool in_number = false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char8_t c = name[i];
    if (c >= u8'0' && c <= u8'9') {
      if (!in_number) ++numbers;
      in_number = true;
    } else if (c == u8'-' && in_number) {
      in_number = false;
    } else {
      return false;
    }
  }
  return in_number && numbers == 3;
}

// A write that was killed leaves its temporary file behind, and every later write would add
// one more. Each write clears those of its own target first (before it needs the space). A
// write of the same file going on in another process at the same moment loses its temporary
// file and fails without touching the target; two such writes race for the target anyway.
void remove_stale_temp_files(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::u8string target = path.filename().u8string();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code kind_ec;
    if (!it->is_regular_file(kind_ec) || it->is_symlink(kind_ec)) continue;
    if (!is_temp_name_of(it->path().filename().u8string(), target)) continue;
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
  std::string reason = err != 0 ? std::generic_category().message(err) : "I/O error";
  throw std::runtime_error(what + ": " + utf8_from_path(path) + ": " + reason);
}

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  remove_stale_temp_files(path);
  const std::filesystem::path temp = temp_path_beside(path);
  {
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Failures name the file that was asked for: the temporary name means nothing to a user.
    if (!out) fail("ファイルを作成できません", path, errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      int err = errno;
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      fail("ファイルを書き込めません", path, err);
    }
    out.close();
    if (!out) {
      int err = errno;
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      fail("ファイルを書き込めません", path, err);
    }
  }
  // Replaces an existing file in one step, so a reader sees the old file or the new one, never
  // a part of either.
  if (const std::error_code ec = replace_file(temp, path)) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw std::runtime_error("ファイルを置き換えられません: " + utf8_from_path(path) + ": " +
                             ec.message());
  }
}

void write_file_atomically(const std::filesystem::path& path,
                           const std::function<void(const std::filesystem::path& temp)>& write) {
  remove_stale_temp_files(path);
  const std::filesystem::path temp = temp_path_beside(path);
  {
    errno = 0;
    std::ofstream probe(temp, std::ios::binary | std::ios::trunc);
    if (!probe) fail("ファイルを作成できません", path, errno);
  }
  try {
    write(temp);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
  if (const std::error_code ec = replace_file(temp, path)) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw std::runtime_error("ファイルを置き換えられません: " + utf8_from_path(path) + ": " +
                             ec.message());
  }
}

}  // namespace plexaro::platform
