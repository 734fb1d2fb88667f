#include "runs/platform_files.h"

namespace plexaro::runs::detail {

namespace {

std::filesystem::path path_from_utf8(std::string_view utf8) {
  // char8_t text is read as UTF-8 everywhere; a plain char text would go through the ANSI code
  // page on Windows.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

#ifdef _WIN32

std::string with_platform_line_ends(std::string_view lf_text) {
  std::string out;
  out.reserve(lf_text.size() + lf_text.size() / 16);
  for (char c : lf_text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::filesystem::path folder_path_from_text(std::string_view utf8) { return path_from_utf8(utf8); }

#else

std::string with_platform_line_ends(std::string_view lf_text) { return std::string(lf_text); }

std::filesystem::path folder_path_from_text(std::string_view utf8) {
  std::string text(utf8);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return path_from_utf8(text);
}

#endif

std::string path_text(const std::filesystem::path& path) {
  std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace plexaro::runs::detail
