/*
 * Checks that build_xml turns address records and their matched console types into the expected
 * patch file, and that input it cannot write makes it throw PatchBuildError. Exact bytes are
 * compared where the layout itself matters, as with the golden file and the empty document.
 * Elsewhere the output goes through parse, which drives expat and files the elements into a Parsed
 * tree, so assertions speak of layers, fixtures and channels. The record and entry helpers build
 * the input in a few words. layer_name is also tested directly at the end.
 */
#include <expat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "patch/patch.h"

namespace plexaro::patch {
namespace {

using addresslist::AddressRecord;
using console::FixtureTypeEntry;
using console::TypeMatches;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The head is compared byte for byte, including its datetime, so the output must not depend on the
// clock.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<MA xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns=\"http://schemas.malighting.de/grandma2/xml/MA\" "
    "xsi:schemaLocation=\"http://schemas.malighting.de/grandma2/xml/MA "
    "http://schemas.malighting.de/grandma2/xml/3.9.61/MA.xsd\" "
    "major_vers=\"3\" minor_vers=\"9\" stream_vers=\"61\">\n"
    "\t<Info datetime=\"2026-08-01T00:00:00\" showfile=\"newshow\" />\n"
    "\t<Layers index=\"1\">\n";

// The defaults place a fixture at universe 1, address 1, which is absolute address 1. The three
// integers are passed by position, so a swapped pair would compile without a warning.
AddressRecord record(std::string name, std::string type, std::int64_t id, std::int64_t universe = 1,
                     std::int64_t address = 1) {
  return AddressRecord{std::move(name), std::move(type), std::nullopt, id, universe, address, ""};
}

// The helper takes the mode before the footprint, while the entry is filled with the footprint
// first. Both are strings, so a mix-up would only show in the test results.
FixtureTypeEntry entry(std::int64_t no, std::string long_name, std::string mode,
                       std::string footprint) {
  return FixtureTypeEntry{no,     std::move(long_name), "",
                          "Acme", std::move(footprint), std::move(mode)};
}

// Binary mode keeps the line ends as they are on disk, which a byte comparison needs. A file that
// cannot be opened gives an empty string, so the caller has to check for that.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// What the console would read back: the file parsed by a real XML parser.
struct ParsedFixture {
  // Values stay text exactly as the file has them, so "-511" or a stray blank is compared without
  // any conversion.
  std::string index, name, fixture_id, type_name, no, address;
  std::vector<std::string> channels;
};
struct ParsedLayer {
  std::string index, name;
  std::vector<ParsedFixture> fixtures;
};
// The result and the working state of the parse in one object, because expat hands its callbacks a
// single user pointer.
struct Parsed {
  bool well_formed = false;
  std::vector<ParsedLayer> layers;
  std::string text_target;  // the element whose text is being collected
  std::string text;
};

// expat passes names and values in turn, ended by a null pointer, hence the step of two. An absent
// attribute gives "(missing)", so it differs from one that is present but empty.
std::string attribute(const XML_Char** attrs, std::string_view name) {
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    if (name == attrs[i]) return attrs[i + 1];
  }
  return "(missing)";
}

Parsed parse(const std::string& xml) {
  Parsed parsed;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &parsed);
  // The handlers are C function pointers, so the lambdas capture nothing and reach the result only
  // through the user data pointer set above.
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attrs) {
        auto& p = *static_cast<Parsed*>(data);
        const std::string_view element = name;
        if (element == "Layer") {
          p.layers.push_back({attribute(attrs, "index"), attribute(attrs, "name"), {}});
        } else if (element == "Fixture") {
          // A fixture goes under the layer begun last, and types and channels under the last
          // fixture. This relies on the nesting the builder writes: back() needs a Layer before
          // the first Fixture. The three empty strings are filled in by later elements.
          p.layers.back().fixtures.push_back({attribute(attrs, "index"),
                                              attribute(attrs, "name"),
                                              attribute(attrs, "fixture_id"),
                                              "",
                                              "",
                                              "",
                                              {}});
        } else if (element == "FixtureType") {
          p.layers.back().fixtures.back().type_name = attribute(attrs, "name");
        } else if (element == "Channel") {
          p.layers.back().fixtures.back().channels.push_back(attribute(attrs, "index"));
        } else if (element == "No" || element == "Address") {
          // From here text is collected until the matching end tag; the buffer is cleared so the
          // number of the previous element does not stay in front.
          p.text_target = element;
          p.text.clear();
        }
      },
      [](void* data, const XML_Char* name) {
        auto& p = *static_cast<Parsed*>(data);
        // End tags of other elements are ignored, so only the close of No or Address stores its
        // text.
        if (p.text_target.empty() || p.text_target != name) return;
        auto& fixture = p.layers.back().fixtures.back();
        (p.text_target == "No" ? fixture.no : fixture.address) = p.text;
        p.text_target.clear();
      });
  // expat may deliver one text in several pieces, so they are appended. Outside No and Address the
  // text is only indentation and is dropped.
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    auto& p = *static_cast<Parsed*>(data);
    if (!p.text_target.empty()) p.text.append(s, static_cast<std::size_t>(len));
  });
  // The final argument 1 marks this as the whole document, so a file that breaks off before its
  // last end tag counts as not well formed.
  parsed.well_formed =
      XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return parsed;
}

TEST(BuildXml, MiniParWorkedExampleMatchesGoldenFile) {
  const std::vector<AddressRecord> records = {record("Mini Par (2ch) 1", "Mini Par", 201, 2, 3)};
  const TypeMatches matches = {{"Mini Par", entry(8, "Mini Par", "Dim&Strobe", "2")}};
  const std::string golden =
      read_file(std::string(PLEXARO_SOURCE_DIR) + "/tests/fixtures/patch/mini_par.xml");
  // A missing golden file reads as empty; stopping here shows that cause instead of a long text
  // difference.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(build_xml(records, matches), golden);
}

TEST(BuildXml, NoRecordsGivesHeadEmptyLineAndTail) {
  // The empty line stands where the layers would be, between the opening and closing Layers tags.
  EXPECT_EQ(build_xml({}, {}), kHead + "\n\t</Layers>\n</MA>\n");
}

TEST(BuildXml, ChannelLinesFollowTheFootprint) {
  struct Case {
    std::string footprint;
    std::vector<std::string> channels;
  };
  // Blanks around a number are accepted, so " 2 " gives two channels. Zero and negative footprints
  // give none. A text that is no whole number, such as "2.0" or an empty one, counts as one
  // channel.
  const Case cases[] = {
      {"3", {"0", "1", "2"}}, {" 2 ", {"0", "1"}}, {"0", {}}, {"-2", {}}, {"", {"0"}},
      {"abc", {"0"}},         {"2.0", {"0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("footprint '" + c.footprint + "'");
    const std::string xml =
        build_xml({record("Dim 1", "Dim", 1)}, {{"Dim", entry(2, "Dimmer", "00", c.footprint)}});
    const Parsed parsed = parse(xml);
    ASSERT_TRUE(parsed.well_formed);
    EXPECT_EQ(parsed.layers.at(0).fixtures.at(0).channels, c.channels);
    // Without channels the builder leaves an empty line in their place; the tabs and tags around
    // it pin down where.
    const bool empty_line =
        xml.find("\t\t\t\t</AbsolutePosition>\n\n\t\t\t</SubFixture>\n") != std::string::npos;
    EXPECT_EQ(empty_line, c.channels.empty());
    // That empty line is the only one in the file.
    EXPECT_EQ(xml.find("\n\n") != std::string::npos, empty_line);
    // The first and last find agree when there is one empty line, and also when there is none,
    // since both are then npos.
    EXPECT_EQ(xml.find("\n\n"), xml.rfind("\n\n"));
  }
}

TEST(BuildXml, LayersInFirstAppearanceOrderWithIndexesRestarting) {
  // The two types alternate, so the builder has to gather each type's fixtures instead of opening
  // a new layer at each change. The grouping goes by the raw type name, not by the cleaned one.
  const std::vector<AddressRecord> records = {
      record("Spot 1", "Spot A", 1, 2, 1),
      record("Wash 7", "Spot-A", 7, 1, 512),
      record("Spot 1b", "Spot A", 1, 3, 100),
      record("Wash 8", "Spot-A", 8, 0, 1),
  };
  const TypeMatches matches = {{"Spot A", entry(3, "Zeta Spot", "Standard", "1")},
                               {"Spot-A", entry(6, "LED Par 64", "", "1")}};
  const Parsed parsed = parse(build_xml(records, matches));
  ASSERT_TRUE(parsed.well_formed);
  ASSERT_EQ(parsed.layers.size(), 2u);
  // Two type names that clean to one layer name: same name, different indexes.
  EXPECT_EQ(parsed.layers[0].index, "0");
  EXPECT_EQ(parsed.layers[0].name, "Spot_A");
  EXPECT_EQ(parsed.layers[1].index, "1");
  EXPECT_EQ(parsed.layers[1].name, "Spot_A");

  const auto& spots = parsed.layers[0].fixtures;
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[0].index, "0");
  EXPECT_EQ(spots[1].index, "1");
  EXPECT_EQ(spots[0].fixture_id, "1");  // repeated IDs are written as held
  EXPECT_EQ(spots[1].fixture_id, "1");
  EXPECT_EQ(spots[0].name, "Spot 1");
  // Universe 2, address 1 is 1 * 512 + 1 = 513, and universe 3, address 100 is 2 * 512 + 100 =
  // 1124.
  EXPECT_EQ(spots[0].address, "513");
  EXPECT_EQ(spots[1].address, "1124");
  // The type name is number, long name and mode joined by single blanks.
  EXPECT_EQ(spots[0].type_name, "3 Zeta Spot Standard");
  EXPECT_EQ(spots[0].no, "3");

  const auto& washes = parsed.layers[1].fixtures;
  ASSERT_EQ(washes.size(), 2u);
  EXPECT_EQ(washes[0].index, "0");
  EXPECT_EQ(washes[1].index, "1");
  EXPECT_EQ(washes[0].address, "512");
  EXPECT_EQ(washes[1].address, "-511");            // universe 0: written as computed
  EXPECT_EQ(washes[0].type_name, "6 LED Par 64");  // empty mode: trailing blank trimmed
}

TEST(BuildXml, LongAndJapaneseTypeNames) {
  const std::string long_name(45, 'x');
  const std::vector<AddressRecord> records = {record(long_name + " 1", long_name, 1),
                                              record("ムービング 2", "ムービング", 2)};
  const TypeMatches matches = {{long_name, entry(1, long_name, "M", "1")},
                               {"ムービング", entry(2, "", "Mode 1", "1")}};
  const Parsed parsed = parse(build_xml(records, matches));
  ASSERT_TRUE(parsed.well_formed);
  // Only the layer name is cut, to 40 characters; the fixture name and the type name below keep
  // all 45.
  EXPECT_EQ(parsed.layers.at(0).name, std::string(40, 'x'));
  EXPECT_EQ(parsed.layers[0].fixtures.at(0).name, long_name + " 1");
  EXPECT_EQ(parsed.layers[0].fixtures[0].type_name, "1 " + long_name + " M");
  // Five Japanese characters become five underscores, one per character and not one per UTF-8
  // byte.
  EXPECT_EQ(parsed.layers.at(1).name, "_____");
  // Only the ends are trimmed, so the empty long name leaves two blanks in the middle.
  EXPECT_EQ(parsed.layers[1].fixtures.at(0).type_name, "2  Mode 1");  // empty LongName
}

TEST(BuildXml, ReservedCharactersAreEscapedAndReadBack) {
  const std::string fixture_name = "A&B <\"x\"> 'y' 1";
  const std::string long_name = "Q&A <Spot>";
  const std::string mode = "\"m\" 'n'";
  const std::vector<AddressRecord> records = {record(fixture_name, "T&<>\"'", 1)};
  const TypeMatches matches = {{"T&<>\"'", entry(4, long_name, mode, "1")}};
  const std::string xml = build_xml(records, matches);
  // The raw text is checked as well as the parsed one: a parser also accepts a bare apostrophe
  // inside double quotes, so reading back alone would not show that it is escaped.
  EXPECT_THAT(xml, HasSubstr("name=\"A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos; 1\""));
  EXPECT_THAT(xml, HasSubstr("name=\"4 Q&amp;A &lt;Spot&gt; &quot;m&quot; &apos;n&apos;\""));
  const Parsed parsed = parse(xml);
  ASSERT_TRUE(parsed.well_formed);
  EXPECT_EQ(parsed.layers.at(0).name, "T_____");
  EXPECT_EQ(parsed.layers[0].fixtures.at(0).name, fixture_name);
  EXPECT_EQ(parsed.layers[0].fixtures[0].type_name, "4 " + long_name + " " + mode);
}

TEST(BuildXml, UnmatchedTypeFailsNamingIt) {
  // The first type is matched, so the error has to name the one that is not.
  const std::vector<AddressRecord> records = {record("Spot 1", "Spot", 1),
                                              record("Wash 2", "Wash", 2)};
  const TypeMatches matches = {{"Spot", entry(3, "Zeta Spot", "Standard", "16")}};
  try {
    build_xml(records, matches);
    FAIL() << "no error";
  } catch (const PatchBuildError& error) {
    EXPECT_THAT(error.what(), HasSubstr("'Wash'"));
  }
}

// No fixture of a type wider than a universe can be patched: the build says so for the type
// before a byte is written (1,000 fixtures of 30,000 channels used to give 919 MB). Past the
// bound a patch cannot be a real show either.
TEST(BuildXml, FootprintAboveAUniverseAndAbsurdSizesFail) {
  const auto fails_with = [](const std::vector<AddressRecord>& records, const TypeMatches& matches,
                             const std::string& message) {
    try {
      build_xml(records, matches);
      // ADD_FAILURE notes the missing error and lets the remaining sizes be tried.
      ADD_FAILURE() << "no error";
    } catch (const PatchBuildError& error) {
      EXPECT_EQ(error.what(), message);
    }
  };
  const std::vector<AddressRecord> ten(10, record("Huge 1", "Huge", 1));
  fails_with(ten, {{"Huge", entry(9, "Huge Bar", "Std", "30000")}},
             "'Huge' (No.9 Huge Bar) のDMXFootprint 30000ch は1ユニバースの512chを超えるため、"
             "パッチできません。");
  // 513 is the first footprint over the limit, and 512 below is the last one allowed.
  fails_with(ten, {{"Huge", entry(9, "Huge Bar", "Std", "513")}},
             "'Huge' (No.9 Huge Bar) のDMXFootprint 513ch は1ユニバースの512chを超えるため、"
             "パッチできません。");
  // Ten fixtures on the same address with the same ID are still written, since the builder does
  // not look for clashes.
  const Parsed full = parse(build_xml(ten, {{"Huge", entry(9, "Huge Bar", "Std", "512")}}));
  ASSERT_TRUE(full.well_formed);
  EXPECT_EQ(full.layers.at(0).fixtures.at(9).channels.size(), 512u);

  // Each footprint of 512 is allowed by itself; it is the total of 10000 * 512 = 5120000 channels
  // that fails, so the message names no type.
  const std::vector<AddressRecord> many(10000, record("Wide 1", "Wide", 1));
  fails_with(
      many, {{"Wide", entry(9, "Wide Bar", "Std", "512")}},
      "パッチファイルが大きくなりすぎるため作成できません。DMXFootprintを確認してください。");
}

// The address is (universe - 1) * 512 + address, exact wherever the file's 32-bit integer
// holds it; anything else fails the build naming the fixture, instead of wrapping.
TEST(BuildXml, AbsoluteAddressIsExactOrTheBuildFails) {
  // With universe 2^62 the product is 2^71 - 512. In 64 bits the 2^71 vanishes, and adding address
  // 1 would leave -511, which looks like a valid result.
  constexpr std::int64_t kBig = std::int64_t{1} << 62;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t universe;
    std::int64_t address;
    std::optional<std::string> written;  // nullopt: the build fails
  };
  // At the upper edge 4194303 * 512 + 511 = 2147483647. At the lower edge -4194304 * 512 + 0 =
  // -2147483648. In the last case 7 * 512 - 3072 = 512, so only the sum has to fit, not the
  // address by itself.
  const Case cases[] = {
      {0, 1, "-511"},
      {1, 512, "512"},
      {4194304, 511, "2147483647"},  // the largest value the file holds
      {4194304, 512, std::nullopt},  // one past it
      {-4194303, 0, "-2147483648"},  // the smallest
      {-4194303, -1, std::nullopt},
      {kBig, 1, std::nullopt},  // used to wrap to -511
      {kMax, 1, std::nullopt},
      {kMin, 1, std::nullopt},
      {kMin, kMax, std::nullopt},
      {kMax, kMin, std::nullopt},
      // Huge parts that cancel out: still exact.
      {8, -512 * 6, "512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.universe) + "/" + std::to_string(c.address));
    // The first record is always valid, so the error has to pick out the second one.
    const std::vector<AddressRecord> records = {
        record("Spot 1", "Spot", 1), record("Spot <7>", "Spot", 7, c.universe, c.address)};
    const TypeMatches matches = {{"Spot", entry(3, "Zeta Spot", "Standard", "1")}};
    if (c.written) {
      const Parsed parsed = parse(build_xml(records, matches));
      ASSERT_EQ(parsed.layers.size(), 1u);
      ASSERT_EQ(parsed.layers[0].fixtures.size(), 2u);
      EXPECT_EQ(parsed.layers[0].fixtures[1].address, *c.written);
    } else {
      try {
        build_xml(records, matches);
        FAIL() << "no error";
      } catch (const PatchBuildError& error) {
        // The message shows the name as held, with "<7>" not escaped as it would be in the XML.
        EXPECT_THAT(error.what(), HasSubstr("'Spot <7>' (Fixture ID 7"));
        EXPECT_THAT(error.what(), HasSubstr("ユニバース " + std::to_string(c.universe)));
      }
    }
  }
}

TEST(LayerName, KeepsAsciiLettersDigitsUnderscorePerCodePoint) {
  // Each replaced character gives its own underscore, so the blank and bracket in "Spot (" become
  // two. In the case with 39 letters, "ß" is two bytes but one character: it fills place 40, and
  // the "z" is cut.
  const std::pair<std::string, std::string> cases[] = {
      {"Zeta Spot (16ch)", "Zeta_Spot__16ch_"},
      {"ムービ", "___"},
      {"a_B-9\u3000c", "a_B_9_c"},
      {std::string(39, 'a') + "ßz", std::string(39, 'a') + "_"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(layer_name(input), expected) << input;
}

}  // namespace
}  // namespace plexaro::patch
