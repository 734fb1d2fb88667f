// JSON <-> the shared records, for plexaro-tool's subcommands. Records travel as JSON lines:
// one object per line with the seven AddressRecord fields by name; a fixture type as an object
// with its six console field names.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "addresslist/address_record.h"
#include "words/fixture_type_entry.h"

namespace plexaro::cli {

using Json = nlohmann::ordered_json;

Json record_to_json(const addresslist::AddressRecord& record);
// Throws std::runtime_error naming the field that is missing or of the wrong kind.
addresslist::AddressRecord record_from_json(const Json& object);

Json entry_to_json(const console::FixtureTypeEntry& entry);
console::FixtureTypeEntry entry_from_json(const Json& object);

// One record per non-blank line.
std::vector<addresslist::AddressRecord> read_records(std::istream& in);
// Type name -> entry, from one JSON object.
console::TypeMatches type_matches_from_json(const Json& object);

// The whole file, bytes unchanged. Throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);
// One line of output: compact, non-ASCII as UTF-8, invalid UTF-8 replaced rather than thrown.
std::string dump_line(const Json& value);

}  // namespace plexaro::cli
