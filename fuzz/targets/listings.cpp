// The console's listing replies: the parsers never fail, give trimmed one-line fields, and read
// their own entries back, both from a plain two-blank rendering and from a table in the
// console's layout (a title line, every value at its title's column, blank cells). Control
// sequences are taken out before anything is read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzz_support.h"
#include "text/text.h"

namespace {

using plexaro::fuzz::shown;
namespace console = plexaro::console;
namespace text = plexaro::text;

// Counts overlapping matches too, since each search resumes one character past the last hit: "aa"
// is found twice in "aaa". The callers use the count as an upper bound: a parser may return fewer
// entries than its keyword occurs, but not more.
std::size_t occurrences(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t pos = haystack.find(needle); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + 1)) {
    ++n;
  }
  return n;
}

// Only LF and CR count here; other Unicode line separators pass.
bool has_line_break(const std::string& s) {
  for (const char32_t c : text::to_u32(s)) {
    if (c == U'\n' || c == U'\r') return true;
  }
  return false;
}

// Two white-space characters in a row: a cell read at its title's column may hold them, the
// two-blank rule would split there.
bool has_white_space_run(const std::string& s) {
  bool previous = false;
  for (const char32_t c : text::to_u32(s)) {
    const bool white = text::is_white_space(c);
    if (white && previous) return true;
    previous = white;
  }
  return false;
}

// Shared by all three parsers for each text they return. Trimming must leave the field unchanged,
// so a blank left at either end fails here.
void check_field(const std::string& field, std::string_view reply) {
  PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(field), shown(reply));
  PLEXARO_FUZZ_CHECK(text::trim(field) == field, shown(field));
  PLEXARO_FUZZ_CHECK(!has_line_break(field), shown(field));
  PLEXARO_FUZZ_CHECK(field.find('\x1b') == std::string::npos, shown(field));
}

// Counts code points, not bytes, so a two-byte "é" takes one column when the table is padded.
std::size_t width(const std::string& utf8) { return text::to_u32(utf8).size(); }

// A table as the console prints it: each column as wide as its longest entry plus two blanks,
// the title line starting after "<keyword> <number> ", the numbers right-aligned.
struct Row {
  std::string number;
  // Must not hold more cells than the table has titles, because table() uses a cell's position as
  // the index into the title widths.
  std::vector<std::string> cells;
};

// Builds the text in two passes: the first finds the widest number and the width of each column,
// the second pads everything to them. With no rows the result still has its title line and prompt.
std::string table(const std::string& keyword, const std::vector<std::string>& titles,
                  const std::vector<Row>& rows) {
  std::size_t number_width = 0;
  for (const auto& r : rows) number_width = std::max(number_width, r.number.size());
  std::vector<std::size_t> widths;
  for (const auto& t : titles) widths.push_back(width(t) + 2);
  for (const auto& r : rows) {
    for (std::size_t i = 0; i < r.cells.size(); ++i)
      widths[i] = std::max(widths[i], width(r.cells[i]) + 2);
  }
  const auto padded = [](const std::string& s, std::size_t to) {
    // The subtraction is unsigned, so the target may not be below the width of the text. The
    // maxima taken above ensure that, and leave at least two blanks after each cell.
    return s + std::string(to - width(s), ' ');
  };
  // The indent equals the prefix of a row. For "Group" and numbers of up to two digits it is 5 + 1
  // + 2 + 1 = 9 blanks, and "Group  7 " is also 9 characters long. The colour sequences take up no
  // column once they are stripped.
  std::string out =
      "\x1b[0mList\r\n\x1b[32m" + std::string(keyword.size() + 1 + number_width + 1, ' ');
  for (std::size_t i = 0; i < titles.size(); ++i) out += padded(titles[i], widths[i]);
  out += "\x1b[0m\r\n";
  for (const auto& r : rows) {
    out += keyword + " " + std::string(number_width - r.number.size(), ' ') + r.number + " ";
    for (std::size_t i = 0; i < r.cells.size(); ++i) out += padded(r.cells[i], widths[i]);
    out += "(7)\r\n";
  }
  // The reply ends in a prompt without a line break, which must not add an entry when the table is
  // read.
  return out + "\x1b[1;36m[Channel]>\x1b[K";
}

// A missing number becomes a blank cell, so it has to come back as missing and not as 0.
std::string number_text(const std::optional<std::int64_t>& n) {
  return n ? std::to_string(*n) : std::string();
}

// Parses the reply, then feeds the entries back in two renderings: the two-blank lines take only
// entries whose fields can be split without doubt, the table takes all of them.
void fixture_types(std::string_view reply, std::string_view stripped) {
  using console::FixtureTypeEntry;
  const auto entries = console::parse_fixturetype_text(reply);
  PLEXARO_FUZZ_CHECK(entries.size() <= occurrences(stripped, "FixtureType"), shown(reply));
  // Raw and stripped replies must give equal entries, so the parser has to remove the sequences
  // itself.
  PLEXARO_FUZZ_CHECK(console::parse_fixturetype_text(stripped) == entries, shown(reply));
  std::string rendered;
  std::vector<FixtureTypeEntry> renderable;
  std::vector<Row> rows;
  for (const auto& e : entries) {
    PLEXARO_FUZZ_CHECK(e.No >= 0, shown(reply));
    bool plain = true;
    for (const auto* field :
         {&e.LongName, &e.ShortName, &e.Manufacturer, &e.DMXFootprint, &e.Mode}) {
      check_field(*field, reply);
      // An empty field would merge two separators and a white-space run would add one; either
      // would shift the later columns.
      plain = plain && !field->empty() && !has_white_space_run(*field);
    }
    // With every used column filled, two blanks between columns give the same entry back.
    if (plain) {
      rendered += "FixtureType " + std::to_string(e.No) + "  1  " + e.LongName + "  " +
                  e.ShortName + "  " + e.Manufacturer + "  M  " + e.DMXFootprint + "  0  " +
                  e.Mode + "  Yes\r\n";
      renderable.push_back(e);
    }
    const std::string no = std::to_string(e.No);
    rows.push_back({no,
                    {no, e.LongName, e.ShortName, e.Manufacturer, "", e.DMXFootprint, "1", e.Mode,
                     "0", "", "[automatic]", ""}});
  }
  // If no entry qualified, the rendered text is empty and must parse to no entries.
  PLEXARO_FUZZ_CHECK(console::parse_fixturetype_text(rendered) == renderable,
                     shown(reply) + " rendered " + shown(rendered));
  // In the console's table every entry comes back, blank cells included.
  const std::string laid_out =
      table("FixtureType",
            {"No.", "LongName", "ShortName", "Manufacturer", "ShortManu", "DMXFootprint",
             "Instances", "Mode", "Used", "XYZ", "Model", "RDMFixtureType"},
            rows);
  PLEXARO_FUZZ_CHECK(console::parse_fixturetype_text(laid_out) == entries,
                     shown(reply) + " laid out " + shown(laid_out));
}

void groups(std::string_view reply, std::string_view stripped) {
  const auto numbers = console::parse_group_numbers(reply);
  PLEXARO_FUZZ_CHECK(numbers.size() <= occurrences(stripped, "Group"), shown(reply));
  std::string group_lines;
  for (const auto number : numbers) {
    PLEXARO_FUZZ_CHECK(number >= 0, shown(reply));
    // The number to be read is the second one: for 7 the line is "Group 1 7 x", which must give 7
    // and not the leading 1.
    group_lines += "Group 1 " + std::to_string(number) + " x\n";
  }
  PLEXARO_FUZZ_CHECK(console::parse_group_numbers(group_lines) == numbers, shown(reply));

  const auto listing = console::parse_group_listing(reply);
  // A listing may be absent, but one that is present must agree with the numbers parsed
  // separately, in count here and in membership below.
  PLEXARO_FUZZ_CHECK(!listing || listing->size() == numbers.size(), shown(reply));
  if (!listing) return;
  std::vector<Row> rows;
  for (const auto& [number, name] : *listing) {
    PLEXARO_FUZZ_CHECK(numbers.count(number) == 1, shown(reply));
    check_field(name, reply);
    rows.push_back({std::to_string(number), {std::to_string(number), name, ""}});
  }
  if (rows.empty()) return;
  const std::string laid_out = table("Group", {"No.", "Name", "Info"}, rows);
  PLEXARO_FUZZ_CHECK(console::parse_group_listing(laid_out) == listing,
                     shown(reply) + " laid out " + shown(laid_out));
}

// Checks each entry's fields against one another, then lays the listing out as a table and
// compares it field by field. An empty listing is laid out too, and must come back present and
// empty.
void fixtures(std::string_view reply, std::string_view stripped) {
  const auto listing = console::parse_fixture_listing(reply);
  if (!listing) return;
  PLEXARO_FUZZ_CHECK(listing->size() <= occurrences(stripped, "Fixture"), shown(reply));
  std::vector<Row> rows;
  for (const auto& f : *listing) {
    for (const auto* field : {&f.name, &f.fixture_type, &f.patch}) check_field(*field, reply);
    // Universe and address are set together or not at all, and they need a patch text to come
    // from; a type number likewise needs a type text.
    PLEXARO_FUZZ_CHECK(f.universe.has_value() == f.address.has_value(), shown(reply));
    PLEXARO_FUZZ_CHECK(!f.universe || !f.patch.empty(), shown(reply));
    PLEXARO_FUZZ_CHECK(!f.type_no || !f.fixture_type.empty(), shown(reply));
    // The type number, universe and address get no cells of their own, so the second parse must
    // derive them again from the type and patch texts.
    rows.push_back({std::to_string(f.number),
                    {f.name, number_text(f.fixture_id), number_text(f.channel_id), f.fixture_type,
                     f.patch, "No", "0.00"}});
  }
  const std::string laid_out = table(
      "Fixture", {"Name", "FixId", "ChaId", "FixtureType", "Patch", "NoParameters", "PosX"}, rows);
  const auto again = console::parse_fixture_listing(laid_out);
  // Has to come before the loop, which dereferences the second listing and indexes it by the size
  // of the first.
  PLEXARO_FUZZ_CHECK(again.has_value() && again->size() == listing->size(), shown(laid_out));
  for (std::size_t i = 0; i < listing->size(); ++i) {
    // Numbers come back as they were read, written in ASCII digits.
    const auto& a = (*listing)[i];
    const auto& b = (*again)[i];
    PLEXARO_FUZZ_CHECK(a.number == b.number && a.name == b.name && a.fixture_id == b.fixture_id &&
                           a.channel_id == b.channel_id && a.fixture_type == b.fixture_type &&
                           a.type_no == b.type_no && a.patch == b.patch &&
                           a.universe == b.universe && a.address == b.address,
                       shown(reply) + " laid out " + shown(laid_out));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  // The parsers receive the raw reply; the stripped copy serves for the keyword bounds and for the
  // comparison in fixture_types.
  const std::string stripped = text::strip_terminal_sequences(reply);
  PLEXARO_FUZZ_CHECK(stripped.find('\x1b') == std::string::npos, shown(reply));
  PLEXARO_FUZZ_CHECK(stripped.size() <= reply.size(), shown(reply));
  // Lines are counted after the sequences are gone: taking one out may join a keyword.
  fixture_types(reply, stripped);
  groups(reply, stripped);
  fixtures(reply, stripped);
  return 0;
}
