// The only platform branch of the reader: how a UTF-8 path becomes a libzip source. On POSIX
// libzip takes the UTF-8 bytes as they are; on Windows the path goes through the wide-character
// API.
#include <zip.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "addresslist/xlsx/internal.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace plexaro::addresslist::xlsx::detail {

namespace {
std::filesystem::path fs_path(const std::string& utf8_path) {
  return std::filesystem::path(std::u8string(utf8_path.begin(), utf8_path.end()));
}
}  // namespace

bool file_exists(const std::string& utf8_path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fs_path(utf8_path), ec);
}

zip_source* open_file_source(const std::string& utf8_path, zip_error* error) {
#ifdef _WIN32
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(),
                                         static_cast<int>(utf8_path.size()), nullptr, 0);
  if (length <= 0) {
    zip_error_set(error, ZIP_ER_INVAL, 0);
    return nullptr;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(),
                      static_cast<int>(utf8_path.size()), wide.data(), length);
  return zip_source_win32w_create(wide.c_str(), 0, -1, error);
#else
  return zip_source_file_create(utf8_path.c_str(), 0, -1, error);
#endif
}

}  // namespace plexaro::addresslist::xlsx::detail
