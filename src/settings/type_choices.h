// Remembered answers to the type question. A production reloads its address list many times
// while the paperwork changes; a workbook type that matches no console name by itself would be
// asked about on every load. type_choices.json, beside config.json, keeps each answer: the
// workbook type name with its channel count, and the chosen console type by what identifies it
// across shows (LongName, Mode, Manufacturer; DMXFootprint and No kept as hints only, since
// numbers differ between shows).
//
// Thread rules: the functions that touch the file hold a lock on type_choices.json.lock beside
// it for their whole read-modify-write, against every other thread and every other running
// instance, so the match step, the clear button and a second window never interleave and no
// answer is lost. The lookup and the text functions are pure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "words/fixture_type_entry.h"

namespace plexaro::settings {

inline constexpr const char* kTypeChoicesFileName = "type_choices.json";

struct TypeChoice {
  std::string type_name;
  std::optional<std::int64_t> channel_count;  // the type's channel count when it was answered
  std::string LongName;
  std::string Mode;
  std::string Manufacturer;
  std::string DMXFootprint;
  std::int64_t No = 0;

  bool operator==(const TypeChoice&) const = default;
};

TypeChoice make_type_choice(const std::string& type_name, std::optional<std::int64_t> channel_count,
                            const console::FixtureTypeEntry& entry);

// The file's bytes: UTF-8, two-space indentation, choices in the order first remembered.
std::string type_choices_json(const std::vector<TypeChoice>& choices);
// The choices a file's text holds, one per type name and channel count (of several, the last
// counts); throws std::runtime_error describing what is wrong where the
// text is no choices file. Keys it does not know are ignored.
std::vector<TypeChoice> parse_type_choices(std::string_view text);

struct LoadedTypeChoices {
  std::vector<TypeChoice> choices;
  // A line for the log where the file could not be used (empty where all went well).
  std::string notice;
};

// No file gives no choices. A file that is no choices file is renamed to
// type_choices.json.broken-YYYYMMDD-HHMMSS and no choices are used.
LoadedTypeChoices load_type_choices(const std::filesystem::path& file);

// Adds the choice, or replaces the one remembered for the same type name and channel count,
// and writes the file atomically: the file is read again under the lock, so answers that
// another instance wrote meanwhile are kept. Returns load_type_choices' notice; throws
// std::runtime_error where the file cannot be written or the lock not had within seconds.
std::string remember_type_choice(const std::filesystem::path& file, const TypeChoice& choice);

struct ClearedTypeChoices {
  std::size_t forgotten = 0;
  std::string notice;
};
// Removes the file; forgotten is how many choices it held. Throws std::runtime_error where the
// file cannot be removed.
ClearedTypeChoices clear_type_choices(const std::filesystem::path& file);

// The console type remembered for the workbook type: the one listed entry whose LongName, Mode
// and Manufacturer are those remembered. nullopt where nothing is remembered for the type name
// and channel count, or where no entry or several entries carry them (the user is asked again).
std::optional<console::FixtureTypeEntry> find_remembered(
    const std::vector<TypeChoice>& choices, std::string_view type_name,
    std::optional<std::int64_t> channel_count,
    const std::vector<console::FixtureTypeEntry>& listed);

}  // namespace plexaro::settings
