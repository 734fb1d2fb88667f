// The console's XML layer file. The text is assembled from fixed pieces into one reserved
// string: a patch of 100,000 fixtures must be built in a fraction of a second.
#include <charconv>
#include <limits>
#include <optional>

#include "patch/patch.h"
#include "text/text.h"
#include "words/dmx_address.h"

namespace plexaro::patch {

namespace {

constexpr std::string_view kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kMaNamespace = "http://schemas.malighting.de/grandma2/xml/MA";
constexpr std::string_view kSchemaLocation =
    "http://schemas.malighting.de/grandma2/xml/3.9.61/MA.xsd";
constexpr std::string_view kInfoLine =
    "\t<Info datetime=\"2026-08-01T00:00:00\" showfile=\"newshow\" />\n";
constexpr std::string_view kLayersOpen = "\t<Layers index=\"1\">\n";
constexpr std::string_view kTail = "\t</Layers>\n</MA>\n";
constexpr std::size_t kLayerNameLength = 40;

// The largest patch a console holds without two fixtures sharing a channel is every channel of
// its 256 universes patched with a fixture of one channel: 131,072 fixture blocks of about 500
// bytes, some 65 MB. Twice that leaves room for long names; a bigger file is no real show, and
// refusing it before it is built keeps the text, and the memory it takes, within bounds.
constexpr std::size_t kMaxFileBytes = std::size_t{128} << 20;

std::string head_lines() {
  std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  head += "<MA xmlns:xsi=\"";
  head += kXsiNamespace;
  head += "\" xmlns=\"";
  head += kMaNamespace;
  head += "\" xsi:schemaLocation=\"";
  head += kMaNamespace;
  head += ' ';
  head += kSchemaLocation;
  head += "\" major_vers=\"3\" minor_vers=\"9\" stream_vers=\"61\">\n";
  head += kInfoLine;
  head += kLayersOpen;
  return head;
}

void append_number(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Control characters other than tab and line breaks, U+FFFE and U+FFFF cannot stand in an XML
// file at all, not even as character references. A workbook cell can still hold them (its
// _x0001_ escapes), so they are written as U+FFFD and the file stays readable for the console.
std::size_t non_xml_length(std::string_view value, std::size_t i) {
  const auto b = static_cast<unsigned char>(value[i]);
  if (b < 0x20) return b == '\t' || b == '\n' || b == '\r' ? 0 : 1;
  if (b == 0xEF && i + 2 < value.size() && value[i + 1] == '\xBF' &&
      (value[i + 2] == '\xBE' || value[i + 2] == '\xBF')) {
    return 3;
  }
  return 0;
}

void append_escaped(std::string& out, std::string_view value) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::string_view entity;
    std::size_t length = 1;
    switch (value[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      default:
        length = non_xml_length(value, i);
        if (length == 0) continue;
        entity = "\xEF\xBF\xBD";
    }
    out.append(value, plain_from, i - plain_from);
    out += entity;
    plain_from = i + length;
    i += length - 1;
  }
  out.append(value, plain_from, value.size() - plain_from);
}

std::string full_type_name(const console::FixtureTypeEntry& entry) {
  std::string name = std::to_string(entry.No);
  name += ' ';
  name += entry.LongName;
  name += ' ';
  name += entry.Mode;
  return text::trim(name);
}

std::int64_t channel_total(const console::FixtureTypeEntry& entry) {
  return text::parse_whole_number(entry.DMXFootprint).value_or(1);
}

std::string address_does_not_fit_message(const addresslist::AddressRecord& record) {
  return "DMXアドレスがパッチファイルに書ける範囲を超えています: " +
         text::quote_text(record.fixture_name_raw) + " (Fixture ID " +
         std::to_string(record.fixture_id) + "、ユニバース " + std::to_string(record.universe) +
         "、アドレス " + std::to_string(record.address) + ")";
}

struct Layer {
  std::string_view type_name;
  const std::vector<std::size_t>* members;  // the type's records, as indexes into the records
  // Everything of a fixture block between the fixture line and the address value, and after
  // the address value: the same for every fixture of the layer.
  std::string before_address;
  std::string after_address;
};

std::string too_large_message() {
  return "パッチファイルが大きくなりすぎるため作成できません。DMXFootprintを確認してください。";
}

void compose_layer_pieces(Layer& layer, const console::FixtureTypeEntry& entry) {
  std::string& before = layer.before_address;
  before = "\t\t\t<FixtureType name=\"";
  append_escaped(before, full_type_name(entry));
  before += "\">\n\t\t\t\t<No>";
  append_number(before, entry.No);
  before +=
      "</No>\n"
      "\t\t\t</FixtureType>\n"
      "\t\t\t<SubFixture index=\"0\" react_to_grandmaster=\"true\" color=\"ffffff\">\n"
      "\t\t\t\t<Patch>\n"
      "\t\t\t\t\t<Address>";

  const std::int64_t channels = channel_total(entry);
  // Patch channels never reach past one universe: such a type cannot be patched.
  if (channels > dmx::kUniverseChannels) {
    throw PatchBuildError(footprint_above_universe_text(layer.type_name, entry));
  }
  constexpr std::size_t kChannelLineBytes = 32;
  if (channels > 0 &&
      static_cast<std::uint64_t>(channels) >
          kMaxFileBytes / kChannelLineBytes / std::max<std::size_t>(layer.members->size(), 1)) {
    throw PatchBuildError(too_large_message());
  }
  std::string& after = layer.after_address;
  after =
      "</Address>\n"
      "\t\t\t\t</Patch>\n"
      "\t\t\t\t<AbsolutePosition>\n"
      "\t\t\t\t\t<Location x=\"0\" y=\"0\" z=\"0\" />\n"
      "\t\t\t\t\t<Rotation x=\"0\" y=\"-0\" z=\"0\" />\n"
      "\t\t\t\t\t<Scaling x=\"1\" y=\"1\" z=\"1\" />\n"
      "\t\t\t\t</AbsolutePosition>\n";
  if (channels > 0) {
    after.reserve(after.size() + static_cast<std::size_t>(channels) * kChannelLineBytes);
    for (std::int64_t c = 0; c < channels; ++c) {
      after += "\t\t\t\t\t<Channel index=\"";
      append_number(after, c);
      after += "\" />\n";
    }
  } else {
    // No channel line: the empty line stands in their place.
    after += '\n';
  }
  after += "\t\t\t</SubFixture>\n\t\t</Fixture>\n";
}

}  // namespace

std::optional<std::int64_t> footprint_above_universe(const console::FixtureTypeEntry& entry) {
  const auto count = text::parse_whole_number(entry.DMXFootprint);
  if (!count || *count <= dmx::kUniverseChannels) return std::nullopt;
  return count;
}

std::string footprint_above_universe_text(std::string_view type_name,
                                          const console::FixtureTypeEntry& entry) {
  const auto count = text::parse_whole_number(entry.DMXFootprint).value_or(0);
  return text::quote_text(type_name) + " (No." + std::to_string(entry.No) + " " + entry.LongName +
         ") のDMXFootprint " + std::to_string(count) + "ch は1ユニバースの" +
         std::to_string(dmx::kUniverseChannels) + "chを超えるため、パッチできません。";
}

std::string layer_name(std::string_view type_name) {
  std::string name;
  for (char32_t c : text::to_u32(type_name)) {
    if (name.size() == kLayerNameLength) break;
    const bool kept =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    name += kept ? static_cast<char>(c) : '_';
  }
  return name;
}

std::string build_xml(const std::vector<addresslist::AddressRecord>& records,
                      const console::TypeMatches& type_matches) {
  // One layer per type; the layers view into types.
  const std::vector<addresslist::TypeGroup> types = addresslist::group_by_type(records);
  std::vector<Layer> layers;
  layers.reserve(types.size());
  for (const addresslist::TypeGroup& type : types)
    layers.push_back({type.type_name, &type.members, {}, {}});

  std::vector<const console::FixtureTypeEntry*> entries;
  entries.reserve(layers.size());
  for (const auto& layer : layers) {
    const auto match = type_matches.find(std::string(layer.type_name));
    if (match == type_matches.end()) {
      throw PatchBuildError("Fixture Typeが照合されていない機材があります: " +
                            text::quote_text(layer.type_name));
    }
    entries.push_back(&match->second);
  }

  const std::string head = head_lines();
  std::size_t estimate = head.size() + kTail.size() + 1;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    Layer& layer = layers[i];
    compose_layer_pieces(layer, *entries[i]);
    const std::size_t per_fixture = layer.before_address.size() + layer.after_address.size() + 96;
    estimate += 96 + layer.type_name.size();
    for (const std::size_t r : *layer.members) {
      estimate += per_fixture + records[r].fixture_name_raw.size();
    }
    if (estimate > kMaxFileBytes) throw PatchBuildError(too_large_message());
  }

  std::string out;
  out.reserve(estimate);
  out += head;
  if (layers.empty()) out += '\n';
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Layer& layer = layers[i];
    out += "\t<Layer index=\"";
    append_number(out, static_cast<std::int64_t>(i));
    out += "\" name=\"";
    out += layer_name(layer.type_name);  // never holds a reserved character
    out += "\">\n";
    std::int64_t index = 0;
    for (const std::size_t r : *layer.members) {
      const addresslist::AddressRecord* record = &records[r];
      out += "\t\t<Fixture index=\"";
      append_number(out, index++);
      out += "\" name=\"";
      append_escaped(out, record->fixture_name_raw);
      out += "\" fixture_id=\"";
      append_number(out, record->fixture_id);
      out += "\">\n";
      out += layer.before_address;
      const auto address = dmx::Address{record->universe, record->address}.absolute();
      if (!address) throw PatchBuildError(address_does_not_fit_message(*record));
      append_number(out, *address);
      out += layer.after_address;
    }
    out += "\t</Layer>\n";
  }
  out += kTail;
  return out;
}

}  // namespace plexaro::patch
