// What differs between POSIX and Windows outside the window: the program's arguments, paths
// from UTF-8 text, replacing a file, and the bytes of the standard streams. Each lives in one
// small file beside this header; everything else is written once for both.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace plexaro::platform {

// The program's arguments after its name, as UTF-8. On Windows they are read from the UTF-16
// command line, since argv holds them in the ANSI code page, which cannot hold every name.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// A UTF-8 text as a path, and back. A plain char text would go through the ANSI code page on
// Windows; char8_t text is UTF-8 everywhere.
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

// Puts `source` in the place of `target` in one step, so that a reader sees the old file or the
// new one. On Windows a reader that holds the target open blocks this, so it is retried for
// kReplaceRetryMilliseconds before the error is returned.
inline constexpr int kReplaceRetryMilliseconds = 2000;
std::error_code replace_file(const std::filesystem::path& source,
                             const std::filesystem::path& target);

// The local calendar time of a moment (the C library's thread-safe call differs per platform).
std::tm local_time(std::time_t moment);

// Standard output and standard error carry the bytes as written: on Windows no CR is put
// before a line feed.
void use_binary_standard_streams();

// On Windows, std::cout and std::cerr that are a console window write their UTF-8 text through
// WriteConsoleW from then on: the console would show the bytes in its own code page (932 on a
// Japanese PC) and garble every Japanese text. One that is a file or a pipe keeps its bytes
// exactly as written. Elsewhere this does nothing. Call it before anything is written.
void write_console_streams_as_unicode();

}  // namespace plexaro::platform
