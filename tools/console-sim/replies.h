// The texts the simulated console answers with. They carry the noise of a real console's
// Telnet output: the echoed command, ANSI colour and erase-line sequences, CR LF line ends,
// a heading before every listing, and a prompt that names the current folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "library.h"
#include "sim_state.h"

namespace plexaro::console_sim::replies {

inline constexpr std::string_view erase_line = "\x1b[K";

// "[Channel]>" at the root, "[Edit Setup]>" in the edit setup; ends with the erase-line sequence.
std::string prompt(std::string_view folder_name);
std::string greeting();
// The first part of every reply: the command as the console echoes it.
std::string echo(std::string_view line);
// One red error line, "Error #72: COMMAND NOT EXECUTED" and the like.
std::string error_line(int number, std::string_view text);
std::string info_line(std::string_view text);

std::string fixture_type_listing(const std::vector<FixtureType>& types,
                                 const std::map<std::int64_t, int>& instances);
std::string group_listing(const std::vector<Group>& groups);
std::string drive_listing(const std::vector<Drive>& drives, int selected);
// `bytes` bytes of filler lines.
std::string flood(std::size_t bytes);

}  // namespace plexaro::console_sim::replies
