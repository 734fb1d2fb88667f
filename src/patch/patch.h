// Patch building: which console fixture type a workbook type name stands for, the text of the
// console's XML layer file, and the group plan with its console command lines.
// Everything here is pure: no console, no files, no shared state. FixtureTypeMatcher is
// immutable after construction, so one instance may be used from several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "addresslist/address_record.h"
#include "words/fixture_type_entry.h"

namespace plexaro::patch {

// ---- Fixture type matching ----

// White space removed wherever it stands, then full upper case (special casing included).
std::string normalize(std::string_view text);
// Upper case first, then the runs of ASCII letters and digits.
std::set<std::string> tokenize(std::string_view text);
// Shared tokens with the entry's LongName, plus 2 when either normalized name contains the other.
int score_candidate(std::string_view excel_name, const console::FixtureTypeEntry& ft);
// "No.{No} {LongName} / {Manufacturer} / {Mode} / {DMXFootprint}ch"
std::string entry_label(const console::FixtureTypeEntry& ft);

inline constexpr const char* kSkipOption = "(スキップ)";

enum class MatchKind { Exact, SimilarWithChannel, Similar, Question };

struct TypeQuestion {
  std::string dialog_title;
  std::vector<std::string> options;  // one label per candidate, then kSkipOption
  std::vector<console::FixtureTypeEntry> candidates;
};

struct MatchOutcome {
  MatchKind kind = MatchKind::Question;
  std::optional<console::FixtureTypeEntry> entry;  // set for every kind but Question
  int best_score = 0;                              // meaningful for the two Similar kinds
  TypeQuestion question;                           // only for Question
};

// The most frequent count among those present; nullopt when every count is missing.
std::optional<std::int64_t> type_channel_count(
    const std::vector<std::optional<std::int64_t>>& channel_counts);

// Tokenizes and normalizes every console name once; match() per workbook type.
class FixtureTypeMatcher {
 public:
  explicit FixtureTypeMatcher(std::vector<console::FixtureTypeEntry> ma_fixture_types);
  MatchOutcome match(std::string_view excel_name,
                     const std::vector<std::optional<std::int64_t>>& channel_counts) const;

  const std::vector<console::FixtureTypeEntry>& entries() const { return entries_; }

 private:
  struct Prepared {
    std::string normalized;
    std::vector<std::string> tokens;  // sorted, unique
    std::string label;
    std::string footprint;  // DMXFootprint trimmed
  };
  int score(const std::string& normalized, const std::vector<std::string>& tokens,
            const Prepared& candidate) const;

  std::vector<console::FixtureTypeEntry> entries_;
  std::vector<Prepared> prepared_;
};

MatchOutcome match_fixture_type(std::string_view excel_name,
                                const std::vector<std::optional<std::int64_t>>& channel_counts,
                                const std::vector<console::FixtureTypeEntry>& ma_fixture_types);

// The answer mapping: nullopt = skip.
std::optional<console::FixtureTypeEntry> map_answer(const TypeQuestion& question,
                                                    const std::optional<std::string>& answer);

// ---- Patch file ----

// Japanese message naming the unmatched type.
class PatchBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The complete patch file text, line feeds as line ends. Throws PatchBuildError when a record's
// type has no entry in type_matches.
std::string build_xml(const std::vector<addresslist::AddressRecord>& records,
                      const console::TypeMatches& type_matches);
// The footprint of a console fixture type that no fixture can be patched with: a DMXFootprint
// whose whole number exceeds the 512 channels of a universe. nullopt for every other type.
std::optional<std::int64_t> footprint_above_universe(const console::FixtureTypeEntry& entry);
// Says so for the workbook type matched to it: "'{type_name}' (No.{No} {LongName}) の
// DMXFootprint {n}ch は1ユニバースの512chを超えるため、パッチできません。"
std::string footprint_above_universe_text(std::string_view type_name,
                                          const console::FixtureTypeEntry& entry);
// ASCII letters, digits and '_' kept, every other code point one '_', first 40 characters.
std::string layer_name(std::string_view type_name);

// ---- Group commands ----

struct PlannedGroup {
  std::string name;
  std::vector<std::int64_t> fixture_ids;

  bool operator==(const PlannedGroup&) const = default;
};

// Each type group followed by that type's position groups, types in first-appearance order.
std::vector<PlannedGroup> plan_groups(const std::vector<addresslist::AddressRecord>& records);
// used_numbers of one group creation run. allocate hands out the smallest number >= start not
// in it and adds that number. Handing out numbers from 1 up costs the used numbers plus the
// groups in all, not their product: the numbers below a cursor are known to be used.
class GroupNumberAllocator {
 public:
  explicit GroupNumberAllocator(std::set<std::int64_t> used_numbers);
  std::int64_t allocate(std::int64_t start = 1);
  const std::set<std::int64_t>& used_numbers() const { return used_; }

 private:
  std::set<std::int64_t> used_;
  std::int64_t cursor_ = 1;  // every number in 1 .. cursor_ - 1 is in used_
};
// "Fixture 1 Thru 3 + 5 + 7 Thru 9"
std::string build_fixture_selection_command(std::vector<std::int64_t> fixture_ids);
// The longest selection command line sent: a selection past it goes as several commands, each
// adding to the one before (the console adds a selection to the one it holds). 4,000 bytes fit
// the smallest line buffer a Telnet server is commonly built with (4 KiB) with room for the
// line end, and still take a type of 120,000 fixtures with every other ID in about 130 lines.
inline constexpr std::size_t kMaxSelectionCommandBytes = 4000;
// {command_word} followed by the selection of fixture_ids ("1 Thru 3 + 5"), as few lines as the
// bounds allow: each at most max_bytes long, and, where max_ids is not 0, each selecting at
// most max_ids fixture IDs. IDs rise across the lines; a repeated ID opens a run of its own as
// in build_fixture_selection_command, whose line this is when it fits.
std::vector<std::string> build_selection_commands(
    std::vector<std::int64_t> fixture_ids, std::string_view command_word = "Fixture",
    std::size_t max_ids = 0, std::size_t max_bytes = kMaxSelectionCommandBytes);
// The name as the store command hands it to the console: printable characters only (no
// control characters, no line or paragraph separators: text::command_line_text) and no double
// quote, which would end the quoted name.
std::string group_store_name(std::string_view name);
// Store Group {number} "{group_store_name(name)}" Please
std::string build_store_command(std::int64_t number, std::string_view name);

}  // namespace plexaro::patch
