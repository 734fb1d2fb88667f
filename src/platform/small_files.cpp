#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "platform/platform.h"

namespace plexaro::platform {
namespace fs = std::filesystem;

SmallFileRead read_small_file(const fs::path& path, std::size_t max_bytes) {
  SmallFileRead result;
  std::error_code ec;
  // symlink_status first: a dangling link is still something at the path.
  if (!fs::exists(fs::symlink_status(path, ec))) return result;
  // The kind and the size are settled before the file is opened, and the read itself stops
  // past the cap in case the file changed in between.
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) {
    result.outcome = SmallFileRead::Outcome::NotRegular;
    return result;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > max_bytes) {
    result.outcome = SmallFileRead::Outcome::TooLarge;
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.outcome = SmallFileRead::Outcome::Unreadable;
    return result;
  }
  // Room for the size found (and one byte more, to notice a file that grew); a buffer of the
  // cap itself would be megabytes touched for a file of a few hundred bytes.
  std::string bytes;
  std::size_t room = static_cast<std::size_t>(size) + 1;
  while (bytes.size() <= max_bytes) {
    const std::size_t had = bytes.size();
    bytes.resize(had + std::min(room, max_bytes + 1 - had));
    in.read(bytes.data() + had, static_cast<std::streamsize>(bytes.size() - had));
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
    room = std::max<std::size_t>(room, 64 * 1024);
  }
  if (!in && !in.eof()) {
    result.outcome = SmallFileRead::Outcome::Unreadable;
    return result;
  }
  if (bytes.size() > max_bytes) {
    result.outcome = SmallFileRead::Outcome::TooLarge;
    return result;
  }
  result.outcome = SmallFileRead::Outcome::Read;
  result.bytes = std::move(bytes);
  return result;
}

std::optional<fs::path> set_file_aside(const fs::path& file, std::string& failure) {
  const std::tm local =
      local_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = utf8_from_path(file.filename()) + ".broken-" + stamp;
  // Tries the plain name, then "-1" to "-99", before giving up.
  for (int n = 0; n < 100; ++n) {
    const fs::path target =
        file.parent_path() / path_from_utf8(n == 0 ? base : base + "-" + std::to_string(n));
    std::error_code ec;
    // A rename can replace an existing file, so a taken name is skipped first; symlink_status
    // makes a dangling link count as taken too.
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(file, target, ec);
    if (!ec) return target;
    failure = ec.message();
    return std::nullopt;
  }
  failure = "no free name";
  return std::nullopt;
}

}  // namespace plexaro::platform
