// What the console holds, checked against what was sent: the patch listed by "List Fixture"
// after the import against the patch file just written, the groups listed by "List Group" against
// the groups just stored, and the listings of the console comparison as the patch check takes
// them. The conversations read the listings; these only compare. Pure functions; any thread may
// call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "addresslist/address_record.h"
#include "patch/preflight.h"
#include "words/fixture_list_entry.h"
#include "words/fixture_type_entry.h"

namespace plexaro::patch {

// At most this many lines name what differs; "ほか N 台" / "ほか N 個" counts the rest.
inline constexpr std::size_t kCheckLinesShown = 20;

inline constexpr const char* kListingUnreadableLine =
    "コンソールの一覧を読み取れませんでした(確認なし)";

struct ConsoleCheck {
  std::size_t total = 0;
  std::size_t ok = 0;
  // One line per item that is not confirmed, in the order of the records or groups.
  std::vector<std::string> mismatches;

  bool confirmed() const { return ok == total; }
};

// Every fixture of the patch file (the records whose type is matched, as build_xml writes
// them) looked up by fixture ID among the listed fixtures: confirmed when it is listed with the
// matched type's No and at the file's address. An ID's listed lines count as a set: a fixture is
// confirmed by a line of its ID with its type and address, each line confirming one fixture.
// The read-backs are confirmed only when every fixture or group is; an unreadable listing is no
// listing and confirms nothing (kListingUnreadableLine).
ConsoleCheck check_console_patch(const std::vector<addresslist::AddressRecord>& records,
                                 const console::TypeMatches& type_matches,
                                 const std::vector<console::FixtureListEntry>& listing);

// The commands that read back the fixtures of the patch file (the records whose type is
// matched): "List Fixture 1 Thru 3 + 5", their fixture IDs in ascending order, each once, in
// pieces of at most 1,000 IDs and kMaxSelectionCommandBytes. None where the file holds no
// fixture.
std::vector<std::string> read_back_commands(const std::vector<addresslist::AddressRecord>& records,
                                            const console::TypeMatches& type_matches);

// The log lines of a patch check: "コンソールで確認: {total} 台中 {ok} 台が一致", then the first
// mismatch lines and "ほか N 台" for the rest.
std::vector<std::string> patch_check_lines(const ConsoleCheck& check);

// The stored groups (number, name as planned) looked up among the listed groups (group number
// -> name as listed): confirmed when the number is listed with the name the store command gave.
ConsoleCheck check_console_groups(const std::vector<std::pair<std::int64_t, std::string>>& stored,
                                  const std::map<std::int64_t, std::string>& listing);

// "コンソールで確認: {total} 個中 {ok} 個のGroupを確認", then the mismatch lines as above.
std::vector<std::string> group_check_lines(const ConsoleCheck& check);

// The fixtures and fixture types the console listed, as the patch check takes them. Without the
// types every console fixture counts one channel.
ConsolePatch console_patch_from_listings(const std::vector<console::FixtureListEntry>& fixtures,
                                         std::vector<console::FixtureTypeEntry> types);

}  // namespace plexaro::patch
