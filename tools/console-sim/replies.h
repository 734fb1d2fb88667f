// The texts the simulated console answers with. They carry the noise of a real console's
// Telnet output: the echoed command, ANSI colour and erase-line sequences, CR LF line ends,
// a coloured title line above every listing, and a prompt that names the current folder.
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

// What ends a reply, as captured: CR, a blank, then "[Fixture]>" at the root or the path and
// " >" in the setup tree, then the erase-line sequence, and no line end.
std::string prompt(std::string_view folder);
// The greeting of a connection; with_prompt: it shows the prompt before its last text and ends
// with the prompt of the command line not yet logged in, "[Channel]>".
std::string greeting(bool with_prompt);
// The first line of every reply: "Executing : " and the command as the console understood it.
std::string echo(std::string_view line);
// One red error line, "Error #72: COMMAND NOT EXECUTED" and the like.
std::string error_line(int number, std::string_view text);
std::string info_line(std::string_view text);

// "WARNING, NO OBJECTS FOUND FOR LIST": the console's reply to a listing of nothing.
std::string no_objects();

// The listings in the console's table layout: a title line, the keyword and the number
// (right-aligned) at the start of each row, every value at its title's column, each column as
// wide as its longest entry plus two blanks; no_objects() for an empty list.
std::string fixture_type_listing(const std::vector<FixtureType>& types,
                                 const std::map<std::int64_t, int>& used);
std::string group_listing(const std::vector<Group>& groups);
// What the console has patched, with its types from the library (the number alone where the
// library does not know it).
std::string fixture_listing(const std::vector<PatchedFixture>& fixtures,
                            const std::vector<FixtureType>& types);

// The simulator's earlier listings: no title line, values two or more blanks apart.
std::string fixture_type_listing_two_blank(const std::vector<FixtureType>& types,
                                           const std::map<std::int64_t, int>& instances);
std::string group_listing_two_blank(const std::vector<Group>& groups);
std::string drive_listing(const std::vector<Drive>& drives, int selected);
// `bytes` bytes of filler lines.
std::string flood(std::size_t bytes);

}  // namespace plexaro::console_sim::replies
