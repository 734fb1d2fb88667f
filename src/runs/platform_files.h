// What differs between the platforms when the import run writes its file: the text line end,
// and how a folder text typed or detected in the window becomes a path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plexaro::runs::detail {

// The document's line feeds as the platform's text line ends (CR LF on Windows).
std::string with_platform_line_ends(std::string_view lf_text);

// A UTF-8 folder text as a path. The console reports its folders with backslashes; on POSIX a
// backslash is no separator, so there it is read as one to make a detected folder usable.
std::filesystem::path folder_path_from_text(std::string_view utf8);

// A path as UTF-8 text, for the log.
std::string path_text(const std::filesystem::path& path);

}  // namespace plexaro::runs::detail
