// Reading back what the console holds after the import and the group run: the patch listed by
// "List Fixture" against the patch file just written, the groups listed by "List Group" against
// the groups just stored. Pure functions; any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "addresslist/address_record.h"
#include "console/console.h"
#include "console/fixture_type_entry.h"

namespace plexaro::runs {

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
// them) looked up by fixture ID in the "List Fixture" reply: confirmed when it is listed with
// the matched type's No and at the file's address. nullopt when the reply is no fixture table.
// The read-backs are confirmed only when every fixture or group is; an unreadable listing
// confirms nothing.
std::optional<ConsoleCheck> check_console_patch(
    const std::vector<addresslist::AddressRecord>& records,
    const console::TypeMatches& type_matches, std::string_view listing_reply);
// The same against the listed fixtures. An ID's listed lines count as a set: a fixture is
// confirmed by a line of its ID with its type and address, each line confirming one fixture.
ConsoleCheck check_console_patch(const std::vector<addresslist::AddressRecord>& records,
                                 const console::TypeMatches& type_matches,
                                 const std::vector<console::FixtureListEntry>& listing);

// The log lines of a patch check: "コンソールで確認: {total} 台中 {ok} 台が一致", then the first
// mismatch lines and "ほか N 台" for the rest.
std::vector<std::string> patch_check_lines(const ConsoleCheck& check);

// The stored groups (number, name as planned) looked up in the "List Group" reply: confirmed
// when the number is listed with the name the store command gave. nullopt when the reply is no
// group listing.
std::optional<ConsoleCheck> check_console_groups(
    const std::vector<std::pair<std::int64_t, std::string>>& stored,
    std::string_view listing_reply);

// The same against the groups listed (group number -> name as listed).
ConsoleCheck check_console_groups(const std::vector<std::pair<std::int64_t, std::string>>& stored,
                                  const std::map<std::int64_t, std::string>& listing);

// "コンソールで確認: {total} 個中 {ok} 個のGroupを確認", then the mismatch lines as above.
std::vector<std::string> group_check_lines(const ConsoleCheck& check);

}  // namespace plexaro::runs
