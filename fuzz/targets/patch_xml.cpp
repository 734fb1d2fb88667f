// build_xml over records and matches made from the bytes. The text must be well-formed XML that
// expat reads back to the same layers, fixture names, IDs, types, addresses and channel counts;
// a record of an unmatched type, a footprint wider than a universe, or an address that the
// file's 32-bit integer cannot hold, must fail with PatchBuildError and nothing else.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "patch/patch.h"
#include "platform/expat_lines.h"
#include "text/text.h"

namespace {

__extension__ typedef __int128 Wide;  // exact for every 64-bit universe and address

using plexaro::addresslist::AddressRecord;
using plexaro::console::FixtureTypeEntry;
namespace text = plexaro::text;

// A text as records and console entries hold one: valid UTF-8 (the workbook reader and the
// console reply both decode before anything reaches a record).
std::string field(plexaro::fuzz::Input& in) { return text::to_utf8(text::to_u32(in.text())); }

struct Seen {
  struct Fixture {
    std::string name, fixture_id, type_name, address;
    std::size_t channels = 0;
  };
  std::vector<std::string> layer_names;
  std::vector<std::size_t> layer_sizes;
  std::vector<Fixture> fixtures;
  std::string chars;  // character data of the element being read
  std::size_t depth = 0;
  bool in_layers = false;
};

const char* attribute(const XML_Char** attributes, const char* name) {
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
  }
  return nullptr;
}

void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& seen = *static_cast<Seen*>(user);
  seen.chars.clear();
  const std::string element = name;
  const auto value = [&](const char* key) {
    const char* v = attribute(attributes, key);
    return v ? std::string(v) : std::string("<missing>");
  };
  if (element == "Layer") {
    seen.layer_names.push_back(value("name"));
    seen.layer_sizes.push_back(0);
  } else if (element == "Fixture") {
    seen.fixtures.push_back({value("name"), value("fixture_id"), {}, {}, 0});
    if (!seen.layer_sizes.empty()) ++seen.layer_sizes.back();
  } else if (element == "FixtureType" && !seen.fixtures.empty()) {
    seen.fixtures.back().type_name = value("name");
  } else if (element == "Channel" && !seen.fixtures.empty()) {
    ++seen.fixtures.back().channels;
  }
}

void XMLCALL on_end(void* user, const XML_Char* name) {
  auto& seen = *static_cast<Seen*>(user);
  if (std::strcmp(name, "Address") == 0 && !seen.fixtures.empty()) {
    seen.fixtures.back().address = seen.chars;
  }
  seen.chars.clear();
}

void XMLCALL on_chars(void* user, const XML_Char* s, int len) {
  static_cast<Seen*>(user)->chars.append(s, static_cast<std::size_t>(len));
}

// What an XML reader gives back for an attribute value: each line end (CR LF counts as one) and
// each tab becomes a blank, and the characters that XML cannot hold were written as U+FFFD.
std::string normalized_attribute(const std::string& s) {
  std::u32string in = text::to_u32(s);
  for (std::size_t at = in.find(U"\r\n"); at != std::u32string::npos; at = in.find(U"\r\n", at)) {
    in.erase(at, 1);
  }
  std::u32string out;
  for (char32_t c : in) {
    if (c == U'\n' || c == U'\r' || c == U'\t') {
      c = U' ';
    } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
      c = 0xFFFD;
    }
    out += c;
  }
  return text::to_utf8(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using plexaro::fuzz::shown;
  plexaro::fuzz::Input in(data, size);

  const std::size_t type_count = 1 + in.byte() % 4;
  std::vector<std::string> type_names;
  plexaro::console::TypeMatches matches;
  for (std::size_t t = 0; t < type_count; ++t) {
    std::string name = field(in);
    FixtureTypeEntry entry;
    entry.No = in.number();
    entry.LongName = field(in);
    entry.Mode = field(in);
    entry.DMXFootprint = field(in);
    // Footprints stay small enough to keep runs fast, except those wider than a universe,
    // which no fixture can be patched with and must be refused rather than built.
    const auto footprint = text::parse_whole_number(entry.DMXFootprint);
    if (footprint && *footprint > 64 && *footprint <= 512) entry.DMXFootprint = "64";
    // The last type may stay unmatched, which the build must refuse.
    if (t + 1 < type_count || in.byte() % 8 != 0) matches[name] = entry;
    type_names.push_back(std::move(name));
  }

  std::vector<AddressRecord> records;
  const std::size_t record_count = in.byte() % 32;
  for (std::size_t r = 0; r < record_count; ++r) {
    AddressRecord record;
    record.type_name = type_names[in.byte() % type_names.size()];
    record.fixture_name_raw = field(in);
    record.fixture_id = in.number();
    record.universe = in.number();
    record.address = in.number();
    records.push_back(std::move(record));
  }

  // The absolute address in exact arithmetic, for comparing with what the build writes.
  const auto exact_address = [](const AddressRecord& r) {
    return (static_cast<Wide>(r.universe) - 1) * 512 + static_cast<Wide>(r.address);
  };
  const auto fits = [](Wide v) { return v >= INT32_MIN && v <= INT32_MAX; };
  bool unmatched = false;
  bool huge = false;
  bool unfit = false;
  for (const auto& record : records) {
    if (!fits(exact_address(record))) unfit = true;
    const auto match = matches.find(record.type_name);
    if (match == matches.end()) {
      unmatched = true;
    } else if (text::parse_whole_number(match->second.DMXFootprint).value_or(1) > 512) {
      huge = true;
    }
  }

  std::string xml;
  try {
    xml = plexaro::patch::build_xml(records, matches);
  } catch (const plexaro::patch::PatchBuildError&) {
    PLEXARO_FUZZ_CHECK(unmatched || huge || unfit, "refused a buildable patch");
    return 0;
  }
  PLEXARO_FUZZ_CHECK(!unmatched && !huge && !unfit, "built a patch that should have been refused");

  Seen seen;
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                      &XML_ParserFree);
  XML_SetUserData(parser.get(), &seen);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_chars);
  const bool well_formed =
      XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  PLEXARO_FUZZ_CHECK(
      well_formed, std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                       std::to_string(plexaro::platform::expat_current_line(parser.get())) + ": " +
                       shown(xml.substr(0, 4000)));

  // The layers in order of first appearance, each with its records in order.
  std::vector<std::string> layer_types;
  std::vector<const AddressRecord*> in_layer_order;
  for (const auto& record : records) {
    bool known = false;
    for (const auto& t : layer_types) known = known || t == record.type_name;
    if (!known) layer_types.push_back(record.type_name);
  }
  for (const auto& t : layer_types) {
    for (const auto& record : records) {
      if (record.type_name == t) in_layer_order.push_back(&record);
    }
  }
  PLEXARO_FUZZ_CHECK(seen.layer_names.size() == layer_types.size(), "layer count");
  for (std::size_t i = 0; i < layer_types.size(); ++i) {
    PLEXARO_FUZZ_CHECK(seen.layer_names[i] == plexaro::patch::layer_name(layer_types[i]),
                       shown(layer_types[i]));
  }
  PLEXARO_FUZZ_CHECK(seen.fixtures.size() == records.size(), "fixture count");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const AddressRecord& record = *in_layer_order[i];
    const FixtureTypeEntry& entry = matches.at(record.type_name);
    const Seen::Fixture& fixture = seen.fixtures[i];
    PLEXARO_FUZZ_CHECK(fixture.name == normalized_attribute(record.fixture_name_raw),
                       shown(record.fixture_name_raw) + " read back as " + shown(fixture.name));
    PLEXARO_FUZZ_CHECK(fixture.fixture_id == std::to_string(record.fixture_id), fixture.fixture_id);
    const std::string full_type =
        text::trim(std::to_string(entry.No) + " " + entry.LongName + " " + entry.Mode);
    PLEXARO_FUZZ_CHECK(fixture.type_name == normalized_attribute(full_type),
                       shown(full_type) + " read back as " + shown(fixture.type_name));
    const auto address = static_cast<std::int64_t>(exact_address(record));
    PLEXARO_FUZZ_CHECK(fixture.address == std::to_string(address), fixture.address);
    const std::int64_t channels = text::parse_whole_number(entry.DMXFootprint).value_or(1);
    PLEXARO_FUZZ_CHECK(fixture.channels == static_cast<std::size_t>(channels > 0 ? channels : 0),
                       shown(entry.DMXFootprint));
  }
  return 0;
}
