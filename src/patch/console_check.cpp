#include "patch/console_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addresslist/address_record.h"
#include "patch/patch.h"
#include "text/text.h"
#include "words/dmx_address.h"

namespace plexaro::patch {

namespace {

// What the console shows for an absolute address the patch file writes: a record's address past
// 512 lands in a later universe.
std::string patch_notation(std::optional<std::int32_t> absolute,
                           const addresslist::AddressRecord& record) {
  if (!absolute) return dmx::Address{record.universe, record.address}.notation();
  return dmx::Address::from_absolute(*absolute).notation();
}

std::string listed_text(const console::FixtureListEntry& listed) {
  std::string type = listed.type_no ? "No." + std::to_string(*listed.type_no)
                                    : (listed.fixture_type.empty() ? "No.-" : listed.fixture_type);
  if (listed.patch.empty()) return type + " 未パッチ";
  return type + " " + listed.patch;
}

// The read-back lists the fixtures just written, by ID, in pieces: each reply stays far below
// the reply cap (1,000 listed lines with long names are a few hundred KiB, where a whole large
// show would not fit 16 MiB), and no single command asks the console for its whole patch, which
// can stall it on a large show.
constexpr std::size_t kReadBackIdsPerCommand = 1000;

std::vector<std::string> with_rest(std::string summary, const ConsoleCheck& check,
                                   const char* unit) {
  std::vector<std::string> lines{std::move(summary)};
  const std::size_t shown = std::min(check.mismatches.size(), kCheckLinesShown);
  lines.insert(lines.end(), check.mismatches.begin(),
               check.mismatches.begin() + static_cast<std::ptrdiff_t>(shown));
  if (check.mismatches.size() > shown)
    lines.push_back("ほか " + std::to_string(check.mismatches.size() - shown) + " " + unit);
  return lines;
}

}  // namespace

ConsoleCheck check_console_patch(const std::vector<addresslist::AddressRecord>& records,
                                 const console::TypeMatches& type_matches,
                                 const std::vector<console::FixtureListEntry>& listing) {
  // Every listed line of an ID, in listing order; a line that confirms a fixture is used up, so
  // that an ID written twice needs two lines that fit.
  struct Listed {
    std::vector<const console::FixtureListEntry*> lines;
    std::vector<bool> used;
  };
  std::map<std::int64_t, Listed> by_id;
  for (const auto& entry : listing) {
    if (!entry.fixture_id) continue;
    Listed& listed = by_id[*entry.fixture_id];
    listed.lines.push_back(&entry);
    listed.used.push_back(false);
  }
  ConsoleCheck check;
  for (const auto& record : records) {
    const auto match = type_matches.find(record.type_name);
    if (match == type_matches.end()) continue;  // never written to the file
    ++check.total;
    const std::int64_t expected_no = match->second.No;
    // An address the file cannot hold is never confirmed: no listed patch can equal it.
    const auto expected_at = dmx::Address{record.universe, record.address}.absolute();
    const auto found = by_id.find(record.fixture_id);
    const console::FixtureListEntry* shown = nullptr;
    bool confirmed = false;
    if (found != by_id.end()) {
      Listed& listed = found->second;
      for (std::size_t i = 0; i < listed.lines.size() && !confirmed; ++i) {
        const auto& line = *listed.lines[i];
        if (listed.used[i]) continue;
        if (!shown) shown = &line;
        if (expected_at && line.type_no == expected_no && line.universe && line.address &&
            dmx::Address{*line.universe, *line.address}.absolute() == expected_at) {
          listed.used[i] = true;
          confirmed = true;
        }
      }
      if (!shown) shown = listed.lines.front();
    }
    if (confirmed) {
      ++check.ok;
      continue;
    }
    check.mismatches.push_back(
        "Fixture " + std::to_string(record.fixture_id) + " (" + record.fixture_name_raw +
        "): 期待 No." + std::to_string(expected_no) + " " + patch_notation(expected_at, record) +
        " / コンソール " + (shown ? listed_text(*shown) : "一覧になし"));
  }
  return check;
}

std::vector<std::string> read_back_commands(const std::vector<addresslist::AddressRecord>& records,
                                            const console::TypeMatches& type_matches) {
  std::vector<std::int64_t> ids;
  ids.reserve(records.size());
  for (const auto& record : records) {
    if (type_matches.contains(record.type_name)) ids.push_back(record.fixture_id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.empty()) return {};
  return build_selection_commands(std::move(ids), "List Fixture", kReadBackIdsPerCommand);
}

std::vector<std::string> patch_check_lines(const ConsoleCheck& check) {
  return with_rest("コンソールで確認: " + std::to_string(check.total) + " 台中 " +
                       std::to_string(check.ok) + " 台が一致",
                   check, "台");
}

ConsoleCheck check_console_groups(const std::vector<std::pair<std::int64_t, std::string>>& stored,
                                  const std::map<std::int64_t, std::string>& listing) {
  ConsoleCheck check;
  for (const auto& [number, name] : stored) {
    ++check.total;
    const std::string expected = text::trim(group_store_name(name));
    const auto found = listing.find(number);
    if (found != listing.end() && found->second == expected) {
      ++check.ok;
      continue;
    }
    check.mismatches.push_back("Group " + std::to_string(number) + ": 期待 " + expected +
                               " / コンソール " +
                               (found == listing.end() ? "一覧になし" : found->second));
  }
  return check;
}

std::vector<std::string> group_check_lines(const ConsoleCheck& check) {
  return with_rest("コンソールで確認: " + std::to_string(check.total) + " 個中 " +
                       std::to_string(check.ok) + " 個のGroupを確認",
                   check, "個");
}

ConsolePatch console_patch_from_listings(const std::vector<console::FixtureListEntry>& fixtures,
                                         std::vector<console::FixtureTypeEntry> types) {
  return {fixtures, std::move(types)};
}

}  // namespace plexaro::patch
