#include "settings/type_choices.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/platform.h"

namespace plexaro::settings {
namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFormatVersion = 1;
// A choice takes a few hundred bytes; a file past this size was not written by us.
constexpr std::size_t kMaxChoicesBytes = 16 * 1024 * 1024;

const Json& member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("'") + key + "' is missing");
  return *it;
}

// Another instance holds the lock for one read and one write of a small file: milliseconds.
// A holder that takes longer than this is stuck (a hung network folder), and the answer is
// reported as not remembered rather than holding up the match step.
constexpr auto kLockWait = std::chrono::seconds(10);

fs::path lock_file_of(const fs::path& file) {
  fs::path lock = file;
  lock += ".lock";
  return lock;
}

// Every instance of the program, and every thread of this one, reads, merges and writes the
// file under its lock file, so an answer given in one is never overwritten by another that
// read the file before it.
platform::FileLock lock_for_writing(const fs::path& file) {
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  return platform::FileLock(lock_file_of(file), kLockWait);
}

std::int64_t whole_member(const Json& object, const char* key) {
  const Json& value = member(object, key);
  // Past int64 the value would come back as another number.
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() &&
       value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
    throw std::runtime_error(std::string("'") + key + "' is no whole number");
  }
  return value.get<std::int64_t>();
}

std::string text_member(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_string()) throw std::runtime_error(std::string("'") + key + "' is no text");
  return value.get<std::string>();
}

LoadedTypeChoices load_locked(const fs::path& file) {
  LoadedTypeChoices loaded;
  const platform::SmallFileRead read = platform::read_small_file(file, kMaxChoicesBytes);
  if (read.outcome == platform::SmallFileRead::Outcome::Missing) return loaded;
  if (read.outcome == platform::SmallFileRead::Outcome::Unreadable) {
    loaded.notice = "記憶した対応のファイルを読み込めませんでした (" +
                    platform::utf8_from_path(file) + ")。記憶を使わずに進めます。";
    return loaded;
  }
  const std::string& bytes = read.bytes;
  try {
    // Anything but a regular file of a sane size is no file of ours: set aside like a broken one.
    if (read.outcome != platform::SmallFileRead::Outcome::Read)
      throw std::runtime_error("not a small file");
    loaded.choices = parse_type_choices(bytes);
  } catch (const std::exception&) {
    std::string failure;
    if (const auto target = platform::set_file_aside(file, failure)) {
      loaded.notice =
          "記憶した対応のファイルが壊れていたため、記憶を使わずに進めます。元のファイルは " +
          platform::utf8_from_path(*target) + " として残しました。";
    } else {
      loaded.notice = "記憶した対応のファイルが壊れていたため、記憶を使わずに進めます (" +
                      platform::utf8_from_path(file) + " を退避できませんでした: " + failure +
                      ")。";
    }
  }
  return loaded;
}

bool same_key(const TypeChoice& choice, std::string_view type_name,
              std::optional<std::int64_t> channel_count) {
  return choice.type_name == type_name && choice.channel_count == channel_count;
}

}  // namespace

TypeChoice make_type_choice(const std::string& type_name, std::optional<std::int64_t> channel_count,
                            const console::FixtureTypeEntry& entry) {
  return {type_name,          channel_count,      entry.LongName, entry.Mode,
          entry.Manufacturer, entry.DMXFootprint, entry.No};
}

std::string type_choices_json(const std::vector<TypeChoice>& choices) {
  Json list = Json::array();
  for (const TypeChoice& c : choices) {
    Json entry;
    entry["type_name"] = c.type_name;
    entry["channel_count"] = c.channel_count ? Json(*c.channel_count) : Json(nullptr);
    entry["LongName"] = c.LongName;
    entry["Mode"] = c.Mode;
    entry["Manufacturer"] = c.Manufacturer;
    entry["DMXFootprint"] = c.DMXFootprint;
    entry["No"] = c.No;
    list.push_back(std::move(entry));
  }
  Json out;
  out["version"] = kFormatVersion;
  out["choices"] = std::move(list);
  // Names come from workbooks and console replies, already UTF-8; replace rather than fail on
  // anything else.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::vector<TypeChoice> parse_type_choices(std::string_view text) {
  const Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) throw std::runtime_error("not valid JSON");
  if (!parsed.is_object()) throw std::runtime_error("not a JSON object");
  const Json& version = member(parsed, "version");
  if (!version.is_number_integer() || version != kFormatVersion) {
    throw std::runtime_error("unknown 'version'");
  }
  const Json& list = member(parsed, "choices");
  if (!list.is_array()) throw std::runtime_error("'choices' is no list");
  std::vector<TypeChoice> choices;
  for (const Json& entry : list) {
    if (!entry.is_object()) throw std::runtime_error("a choice is no object");
    TypeChoice c;
    c.type_name = text_member(entry, "type_name");
    if (!member(entry, "channel_count").is_null())
      c.channel_count = whole_member(entry, "channel_count");
    c.LongName = text_member(entry, "LongName");
    c.Mode = text_member(entry, "Mode");
    c.Manufacturer = text_member(entry, "Manufacturer");
    c.DMXFootprint = text_member(entry, "DMXFootprint");
    c.No = whole_member(entry, "No");
    // One answer per type name and channel count: a file that holds several (written by hand,
    // or by an earlier version) counts the last, in the place of the first, so that the lookup
    // and the next answer meet the same entry.
    const auto same = std::find_if(choices.begin(), choices.end(), [&c](const TypeChoice& old) {
      return same_key(old, c.type_name, c.channel_count);
    });
    if (same != choices.end()) {
      *same = std::move(c);
    } else {
      choices.push_back(std::move(c));
    }
  }
  return choices;
}

LoadedTypeChoices load_type_choices(const fs::path& file) {
  // The lock keeps a broken file from being set aside while another instance replaces it.
  // Reading needs no lock otherwise (every write replaces the file whole), so where there is no
  // folder to hold the lock file, or it is held too long, the file is read without it.
  std::optional<platform::FileLock> lock;
  std::error_code ec;
  if (fs::is_directory(file.parent_path(), ec)) {
    try {
      lock.emplace(lock_file_of(file), kLockWait);
    } catch (const std::runtime_error&) {
    }
  }
  return load_locked(file);
}

std::string remember_type_choice(const fs::path& file, const TypeChoice& choice) {
  const platform::FileLock lock = lock_for_writing(file);
  LoadedTypeChoices loaded = load_locked(file);
  bool replaced = false;
  for (TypeChoice& c : loaded.choices) {
    if (same_key(c, choice.type_name, choice.channel_count)) {
      c = choice;
      replaced = true;
      break;
    }
  }
  if (!replaced) loaded.choices.push_back(choice);
  platform::write_file_atomically(file, type_choices_json(loaded.choices));
  return loaded.notice;
}

ClearedTypeChoices clear_type_choices(const fs::path& file) {
  const platform::FileLock lock = lock_for_writing(file);
  LoadedTypeChoices loaded = load_locked(file);
  ClearedTypeChoices cleared{loaded.choices.size(), std::move(loaded.notice)};
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) {
    throw std::runtime_error("ファイルを削除できません: " + platform::utf8_from_path(file) + ": " +
                             ec.message());
  }
  return cleared;
}

std::optional<console::FixtureTypeEntry> find_remembered(
    const std::vector<TypeChoice>& choices, std::string_view type_name,
    std::optional<std::int64_t> channel_count,
    const std::vector<console::FixtureTypeEntry>& listed) {
  const TypeChoice* remembered = nullptr;
  for (const TypeChoice& c : choices) {
    if (same_key(c, type_name, channel_count)) remembered = &c;
  }
  if (remembered == nullptr) return std::nullopt;
  const console::FixtureTypeEntry* found = nullptr;
  for (const console::FixtureTypeEntry& entry : listed) {
    if (entry.LongName != remembered->LongName || entry.Mode != remembered->Mode ||
        entry.Manufacturer != remembered->Manufacturer) {
      continue;
    }
    if (found != nullptr) return std::nullopt;
    found = &entry;
  }
  if (found == nullptr) return std::nullopt;
  return *found;
}

}  // namespace plexaro::settings
