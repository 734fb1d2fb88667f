// How long texts are shown: names elided to a display length in dialogs, tables and the warning
// window, and log messages cut past a size. Only what is shown is shortened; the answers and
// the working data keep the full texts. Qt-free and pure; any thread may call these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plexaro::app {

// Characters (code points) of one line that a dialog, a table cell, a tooltip or the warning
// window shows. Text shaping costs grow with the length of a line, and a name of megabytes from
// a workbook or the console would hold the window for minutes.
inline constexpr std::size_t kDisplayChars = 200;

// Each line longer than max_chars keeps its start and its end with "…" between them, max_chars
// characters in all, so that a question still ends with what it asks. Costs in proportion to
// max_chars per line, whatever the text's length (a search for line ends aside).
std::string elide_for_display(std::string_view utf8, std::size_t max_chars = kDisplayChars);

// The bytes of a log message that the log view shows whole.
inline constexpr std::size_t kLogMessageBytes = 64 * 1024;

// A message longer than kLogMessageBytes shows its first kLogMessageBytes (cut before a
// character, not inside one) and then "…(N 文字省略)", N the characters left out.
std::string cut_log_message(std::string_view utf8);

}  // namespace plexaro::app
