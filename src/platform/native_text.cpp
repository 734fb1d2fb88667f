/*
 * Fits text to the platform: Windows gets a CR before each line feed and keeps folder text as
 * given, while elsewhere line feeds stay and backslashes become slashes.
 */
#include "platform/files.h"
#include "platform/platform.h"

namespace plexaro::platform {

#ifdef _WIN32

std::string with_platform_line_ends(std::string_view lf_text) {
  std::string out;
  out.reserve(lf_text.size() + lf_text.size() / 16);
  for (char c : lf_text) {
    // Expects bare line feeds: "a\nb" becomes "a\r\nb", but text already ending lines with CR LF
    // would get a second CR.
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
    // Working byte by byte cannot damage a UTF-8 character, since bytes of multibyte sequences are
    // all above the ASCII range.
    if (c == '\\') c = '/';
  }
  return path_from_utf8(text);
}

#endif

}  // namespace plexaro::platform
