// How a UTF-8 path becomes a libzip source. libzip takes the path as UTF-8 on every platform
// (on Windows it opens the file through the wide-character API itself), and the existence check
// reads it as UTF-8 too, never through the ANSI code page.
#include <zip.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "addresslist/xlsx/internal.h"
#include "platform/platform.h"

namespace plexaro::addresslist::xlsx::detail {

bool file_exists(const std::string& utf8_path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::path_from_utf8(utf8_path), ec);
}

zip_source* open_file_source(const std::string& utf8_path, zip_error* error) {
  return zip_source_file_create(utf8_path.c_str(), 0, -1, error);
}

}  // namespace plexaro::addresslist::xlsx::detail
