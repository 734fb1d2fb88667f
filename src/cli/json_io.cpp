/*
 * Converts between JSON and the structs the subcommands share, and does their file reading and
 * line output. The reading side is strict: every field goes through the checked getters below,
 * which throw with the field's name, and the functions that read many items catch that and add the
 * line number or type name. A command thus gets either complete data or one message that says
 * where the input is wrong.
 */
#include "cli/json_io.h"

#include <fstream>
#include <istream>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"

namespace plexaro::cli {

namespace {

// Returns a reference into object, so it is valid only as long as object lives and is not changed.
const Json& field(const Json& object, const char* name) {
  if (!object.is_object()) throw std::runtime_error("expected a JSON object");
  const auto found = object.find(name);
  if (found == object.end()) throw std::runtime_error(std::string("missing field '") + name + "'");
  return *found;
}

std::string text_field(const Json& object, const char* name) {
  const Json& value = field(object, name);
  if (!value.is_string()) throw std::runtime_error(std::string("'") + name + "' must be a text");
  return value.get<std::string>();
}

// The JSON type decides, not the value: 5 is accepted, while 5.0 is a floating-point number and is
// refused.
std::int64_t number_field(const Json& object, const char* name) {
  const Json& value = field(object, name);
  if (!value.is_number_integer()) {
    throw std::runtime_error(std::string("'") + name + "' must be a whole number");
  }
  return value.get<std::int64_t>();
}

}  // namespace

Json record_to_json(const addresslist::AddressRecord& record) {
  Json object;
  object["fixture_name_raw"] = record.fixture_name_raw;
  object["type_name"] = record.type_name;
  // An unknown count is written as null instead of being left out, because record_from_json
  // requires the key to be present.
  object["channel_count"] = record.channel_count ? Json(*record.channel_count) : Json(nullptr);
  object["fixture_id"] = record.fixture_id;
  object["universe"] = record.universe;
  object["address"] = record.address;
  object["position"] = record.position;
  return object;
}

addresslist::AddressRecord record_from_json(const Json& object) {
  addresslist::AddressRecord record;
  record.fixture_name_raw = text_field(object, "fixture_name_raw");
  record.type_name = text_field(object, "type_name");
  // Null leaves the optional empty; a missing key still throws, from field().
  if (!field(object, "channel_count").is_null()) {
    record.channel_count = number_field(object, "channel_count");
  }
  record.fixture_id = number_field(object, "fixture_id");
  record.universe = number_field(object, "universe");
  record.address = number_field(object, "address");
  record.position = text_field(object, "position");
  return record;
}

Json entry_to_json(const console::FixtureTypeEntry& entry) {
  Json object;
  object["No"] = entry.No;
  object["LongName"] = entry.LongName;
  object["ShortName"] = entry.ShortName;
  object["Manufacturer"] = entry.Manufacturer;
  object["DMXFootprint"] = entry.DMXFootprint;
  object["Mode"] = entry.Mode;
  return object;
}

console::FixtureTypeEntry entry_from_json(const Json& object) {
  console::FixtureTypeEntry entry;
  entry.No = number_field(object, "No");
  entry.LongName = text_field(object, "LongName");
  entry.ShortName = text_field(object, "ShortName");
  entry.Manufacturer = text_field(object, "Manufacturer");
  entry.DMXFootprint = text_field(object, "DMXFootprint");
  entry.Mode = text_field(object, "Mode");
  return entry;
}

std::vector<addresslist::AddressRecord> read_records(std::istream& in) {
  std::vector<addresslist::AddressRecord> records;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    // Counts blank lines too, so the number in an error matches the line an editor shows.
    ++number;
    // The carriage return is in the set so that an empty line of a file with CR LF line ends
    // counts as blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      records.push_back(record_from_json(Json::parse(line)));
    } catch (const std::exception& error) {
      throw std::runtime_error("record line " + std::to_string(number) + ": " + error.what());
    }
  }
  return records;
}

// One bad entry rejects the whole object; its type name goes in front of the message, since the
// field name alone would fit any entry.
console::TypeMatches type_matches_from_json(const Json& object) {
  if (!object.is_object()) throw std::runtime_error("matches: expected a JSON object");
  console::TypeMatches matches;
  for (const auto& [name, value] : object.items()) {
    try {
      matches.emplace(name, entry_from_json(value));
    } catch (const std::exception& error) {
      throw std::runtime_error("matches '" + name + "': " + error.what());
    }
  }
  return matches;
}

std::string read_file(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are on Windows, where text mode would turn them into LF.
  std::ifstream in(platform::path_from_utf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + path + "'");
  std::ostringstream content;
  // For an empty file this sets the fail bit of content, not of in, and the result is simply an
  // empty string.
  content << in.rdbuf();
  return content.str();
}

std::string dump_line(const Json& value) {
  // An indent of -1 keeps the object on one line, which JSON lines output depends on.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace plexaro::cli
