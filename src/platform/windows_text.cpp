/*
 * Converts between UTF-8 and UTF-16 with two API calls each way: the first, given no buffer,
 * returns the length needed, and the second fills a string of that size.
 */
#include "platform/windows_api.h"

namespace plexaro::platform {

std::wstring wide_from_utf8(std::string_view utf8) {
  // The API treats a source length of zero as an error, so empty text never reaches it.
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

std::string utf8_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  // With an explicit source length the view needs no terminator, and the returned length counts
  // none.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

}  // namespace plexaro::platform
