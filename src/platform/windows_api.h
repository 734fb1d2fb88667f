// windows.h as every Windows-only file of ours wants it (no min/max macros, no rarely used
// parts), and UTF-8 text for the API's UTF-16 ("W") calls and back. Include it only from files
// that are built for Windows alone.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace plexaro::platform {

std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace plexaro::platform
