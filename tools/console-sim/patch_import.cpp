/*
 * Turns the XML text of a patch file into a list of fixtures, using expat's callbacks rather than
 * a document tree. The free callbacks pass each start tag, end tag and run of text to one Reader,
 * which keeps the open elements on a stack and gathers one fixture at a time. A fixture joins the
 * result at its end tag, once its values have been checked. The first failure stops the parser,
 * and the caller then gets a fresh result holding only the reason. Reading from disk just loads
 * the bytes and hands them to the same parser.
 */
#include "patch_import.h"

#include <expat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "library.h"
#include "platform/expat_lines.h"

namespace plexaro::console_sim {

namespace {

// The parser is created without namespace handling, so a prefix arrives as part of the name:
// "ma:Fixture" becomes "Fixture".
std::string local_name(const XML_Char* name) {
  std::string s(name);
  const auto colon = s.rfind(':');
  return colon == std::string::npos ? s : s.substr(colon + 1);
}

// expat passes names and values alternately, ended by a null pointer, hence the step of two. An
// absent attribute gives nullopt, while one that is present but empty gives an empty string.
std::optional<std::string> attribute(const XML_Char** attrs, const char* wanted) {
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    if (local_name(attrs[i]) == wanted) return std::string(attrs[i + 1]);
  }
  return std::nullopt;
}

// One Fixture element as it is being read.
struct PendingFixture {
  PatchedFixture fixture;
  bool has_fixture_id = false;
  bool has_type = false;
  bool has_no = false;
  bool has_address = false;
  // SubFixture start tags seen so far. Channels and the address are taken only while this is 1, so
  // they come from the first SubFixture and later ones change neither.
  int sub_fixtures = 0;
};

// State shared by all callbacks of one parse. It holds plain pointers to the parser and to the
// caller's type_exists, so both must outlive the parse.
struct Reader {
  const std::function<bool(std::int64_t)>* type_exists = nullptr;
  XML_Parser parser = nullptr;
  // Local names of the elements now open, outermost first.
  std::vector<std::string> stack;
  std::string text;  // character data of the element being read
  std::string error;
  ImportResult result;
  int layer_index = 0;
  std::string layer_name;
  std::optional<PendingFixture> fixture;

  void fail(const std::string& why) {
    // The first reason is kept: expat may still deliver a few callbacks after XML_StopParser, and
    // their complaints must not replace it.
    if (!error.empty()) return;
    error = why;
    XML_StopParser(parser, XML_FALSE);
  }

  std::string fixture_label() const {
    return "Fixture '" + (fixture ? fixture->fixture.name : std::string()) + "' in layer '" +
           layer_name + "'";
  }

  // Looks at every open element, not just the direct parent.
  bool inside(const char* name) const {
    for (const auto& s : stack) {
      if (s == name) return true;
    }
    return false;
  }

  void start(const std::string& name, const XML_Char** attrs) {
    if (stack.empty() && name != "MA") {
      fail("the root element is <" + name + ">, not <MA>");
      return;
    }
    // Clearing at each start tag keeps the white space between tags out of the next element's
    // value.
    text.clear();
    if (name == "Layer") {
      ++result.layers;
      const auto index = attribute(attrs, "index");
      const auto parsed = index ? parse_ascii_int(*index) : std::nullopt;
      // A missing or unreadable index falls back to the layer's position in the file: the second
      // Layer gets 1.
      layer_index = parsed ? static_cast<int>(*parsed) : result.layers - 1;
      layer_name = attribute(attrs, "name").value_or("");
    } else if (name == "Fixture" && inside("Layer")) {
      fixture.emplace();
      fixture->fixture.layer_index = layer_index;
      fixture->fixture.layer_name = layer_name;
      const auto index = attribute(attrs, "index");
      const auto parsed_index = index ? parse_ascii_int(*index) : std::nullopt;
      fixture->fixture.index = parsed_index ? static_cast<int>(*parsed_index) : 0;
      // The name is set before fixture_id is checked, because the failure message quotes it.
      fixture->fixture.name = attribute(attrs, "name").value_or("");
      if (const auto id = attribute(attrs, "fixture_id")) {
        const auto parsed = parse_ascii_int(*id);
        if (!parsed) {
          fail(fixture_label() + ": fixture_id '" + *id + "' is not a number");
          return;
        }
        fixture->fixture.fixture_id = *parsed;
        fixture->has_fixture_id = true;
      }
    } else if (fixture && name == "FixtureType") {
      fixture->has_type = true;
      fixture->fixture.type_name = attribute(attrs, "name").value_or("");
    } else if (fixture && name == "SubFixture") {
      ++fixture->sub_fixtures;
    } else if (fixture && name == "Channel" && fixture->sub_fixtures == 1) {
      ++fixture->fixture.channels;
    }
    // Pushed last, so the inside() tests above see only the ancestors of the new element.
    stack.push_back(name);
  }

  void end(const std::string& name) {
    // Popped first, so the inside() tests below again see only ancestors: a No counts when some
    // FixtureType is still open around it.
    if (!stack.empty()) stack.pop_back();
    if (!fixture) return;
    if (name == "No" && inside("FixtureType")) {
      const auto no = parse_ascii_int(text);
      if (!no)
        return fail(fixture_label() + ": <No> '" + std::string(trim_ascii(text)) +
                    "' is not a number");
      fixture->fixture.type_no = *no;
      fixture->has_no = true;
    } else if (name == "Address" && inside("Patch") && fixture->sub_fixtures == 1) {
      const auto address = parse_ascii_int(text);
      if (!address) {
        return fail(fixture_label() + ": <Address> '" + std::string(trim_ascii(text)) +
                    "' is not a number");
      }
      fixture->fixture.address = *address;
      fixture->has_address = true;
    } else if (name == "Fixture") {
      finish_fixture();
    }
    text.clear();
  }

  void finish_fixture() {
    // Each failure returns before the push, so an incomplete fixture never enters the result. The
    // reset comes last because fixture_label() reads the name from the pending fixture.
    const PendingFixture f = *fixture;
    if (!f.has_fixture_id) return fail(fixture_label() + " has no fixture_id");
    if (!f.has_type) return fail(fixture_label() + " has no <FixtureType>");
    if (!f.has_no) return fail(fixture_label() + " has no <No> in its <FixtureType>");
    if (!f.has_address) return fail(fixture_label() + " has no <Patch><Address>");
    // With 256 universes of 512 addresses the accepted range is 1 to 131072, both ends included.
    if (f.fixture.address < 1 || f.fixture.address > max_absolute_address) {
      return fail(fixture_label() + ": address " + std::to_string(f.fixture.address) +
                  " is out of range 1.." + std::to_string(max_absolute_address));
    }
    if (!(*type_exists)(f.fixture.type_no)) {
      return fail(fixture_label() + ": fixture type " + std::to_string(f.fixture.type_no) +
                  " does not exist");
    }
    result.fixtures.push_back(f.fixture);
    fixture.reset();
  }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
  static_cast<Reader*>(data)->start(local_name(name), attrs);
}
void XMLCALL on_end(void* data, const XML_Char* name) {
  static_cast<Reader*>(data)->end(local_name(name));
}
void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  // expat may deliver the text of one element in several calls, so it is appended and not
  // assigned.
  static_cast<Reader*>(data)->text.append(s, static_cast<std::size_t>(len));
}

}  // namespace

ImportResult parse_patch_text(const std::string& xml,
                              const std::function<bool(std::int64_t)>& type_exists) {
  // Naming the encoding here overrides whatever the document's own XML declaration says.
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                      &XML_ParserFree);
  Reader reader;
  reader.type_exists = &type_exists;
  reader.parser = parser.get();
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  // The whole text goes in as one final chunk, so a document that breaks off early is reported as
  // an error.
  const auto status = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  ImportResult failed;
  // Checked before the status, because stopping the parser also makes XML_Parse report an error,
  // which would otherwise be shown as malformed XML.
  if (!reader.error.empty()) {
    failed.reason = reader.error;
    return failed;
  }
  if (status != XML_STATUS_OK) {
    failed.reason = "malformed XML at line " +
                    std::to_string(platform::expat_current_line(parser.get())) + ": " +
                    XML_ErrorString(XML_GetErrorCode(parser.get()));
    return failed;
  }
  reader.result.ok = true;
  return reader.result;
}

ImportResult import_patch_file(const std::filesystem::path& file,
                               const std::function<bool(std::int64_t)>& type_exists) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ImportResult missing;
    missing.reason = "file not found: " + file.generic_string();
    return missing;
  }
  std::ostringstream content;
  // An empty file leaves an empty string here, which expat refuses for having no root element.
  content << in.rdbuf();
  return parse_patch_text(content.str(), type_exists);
}

}  // namespace plexaro::console_sim
