#include <string>

#include "console/console.h"
#include "console/line_cutting.h"
#include "text/text.h"

namespace plexaro::console {

namespace {

// The entry at pos, if one starts there: name='Internal', white space (line breaks included),
// path=' and a non-empty path up to the closing quote.
std::optional<std::u32string_view> internal_entry_at(std::u32string_view s, std::size_t pos) {
  constexpr std::u32string_view name = U"name='Internal'";
  constexpr std::u32string_view path = U"path='";
  if (s.substr(pos, name.size()) != name) return std::nullopt;
  pos += name.size();
  if (!detail::skip_white_space(s, pos)) return std::nullopt;
  if (s.substr(pos, path.size()) != path) return std::nullopt;
  pos += path.size();
  const std::size_t close = s.find(U'\'', pos);
  if (close == std::u32string_view::npos || close == pos) return std::nullopt;
  return s.substr(pos, close - pos);
}

}  // namespace

std::optional<std::string> find_internal_drive_path(std::string_view reply) {
  const std::u32string wide = text::to_u32(reply);
  const std::u32string_view s = wide;
  for (std::size_t pos = s.find(U"name='"); pos != std::u32string_view::npos;
       pos = s.find(U"name='", pos + 1)) {
    if (const auto path = internal_entry_at(s, pos)) return text::to_utf8(*path);
  }
  return std::nullopt;
}

bool is_absolute_local_path(std::string_view drive_path) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (drive_path.size() >= 3 && separator(drive_path[2]) && drive_path[1] == ':') {
    const char letter = drive_path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  }
#ifndef _WIN32
  // Two separators at the start are a share's (or a device's) prefix even on POSIX, where the
  // derived folder's backslashes become slashes.
  return drive_path.size() >= 2 && drive_path[0] == '/' && !separator(drive_path[1]);
#else
  // A path from the root of whichever drive is current is no place the console names.
  return false;
#endif
}

std::string derive_importexport_dir(std::string_view drive_path) {
  constexpr std::string_view shows = "/shows";
  std::string folder;
  if (drive_path.size() >= shows.size() &&
      drive_path.substr(drive_path.size() - shows.size()) == shows) {
    folder = std::string(drive_path.substr(0, drive_path.size() - shows.size())) + "/importexport";
  } else {
    while (!drive_path.empty() && drive_path.back() == '/') drive_path.remove_suffix(1);
    folder = std::string(drive_path) + "/../importexport";
  }
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder;
}

std::string fetch_importexport_dir(const std::string& host, std::int64_t port,
                                   const std::string& username, const std::string& password,
                                   double time_scale) {
  auto conn = ma2_connect_and_login(host, port, username, password, time_scale);
  step(conn, "CD EditSetup", pacing::kDetectEditSetup, Reply::Whole);
  const ListingReply drives = list_step(conn, "SelectDrive", pacing::kDetectSelectDrive);
  step(conn, "CD Root", pacing::kDetectRoot, Reply::Whole);
  conn.close();

  // A drive list that never ended may have lost the very entry that names the drive.
  const auto drive_path = drives.whole ? find_internal_drive_path(drives.text) : std::nullopt;
  if (!drive_path) throw MA2ConnectionError(kNoInternalDriveMessage);
  // A NUL cuts the folder short where it becomes a path, and other controls make a folder
  // nobody meant: better no folder than a wrong one.
  for (const char32_t c : text::to_u32(*drive_path)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) throw MA2ConnectionError(kDrivePathControlMessage);
  }
  // The patch file is written where this names, so a share would send the show's patch to
  // another machine and a relative path to wherever the program was started from.
  if (!is_absolute_local_path(*drive_path)) throw MA2ConnectionError(kDrivePathNotLocalMessage);
  return derive_importexport_dir(*drive_path);
}

}  // namespace plexaro::console
