/*
 * Builds the reply texts as plain strings from the values passed in; no state is kept between
 * calls. The table listings turn their objects into rows of cells and leave the layout to
 * console_table, which measures all rows before it writes the first. The older listings either go
 * through aligned or join their values directly. Widths are measured on bare cell text, and colour
 * sequences are put around finished lines, so they never disturb the columns.
 */
#include "replies.h"

#include <algorithm>

namespace plexaro::console_sim::replies {

namespace {

constexpr std::string_view crlf = "\r\n";
// The console ends the lines of its replies with LF CR.
constexpr std::string_view lfcr = "\n\r";

// Code points, not bytes, so that columns of Japanese names line up as a console pads them.
std::size_t width(std::string_view utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, which leaves one count per
  // character. "é" is the two bytes C3 A9 and counts as 1.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Columns padded to a common width with at least two blanks between neighbours. An empty cell
// becomes blanks only, which is what a console listing does with a field that is not set.
std::string aligned(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the list of widths grows to the longest one.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // The last cell of a row gets no padding. In a column whose widest entry is 5, a cell of
      // width 3 is followed by 5 - 3 + 2 = 4 blanks.
      if (i + 1 < row.size()) line.append(widths[i] - width(row[i]) + 2, ' ');
    }
    out += line;
    out += lfcr;
  }
  return out;
}

// Text already as wide as the column, or wider, comes back whole; nothing is cut.
std::string padded(std::string_view text, std::size_t to_width) {
  std::string out(text);
  const std::size_t w = width(text);
  if (w < to_width) out.append(to_width - w, ' ');
  return out;
}

std::string right_aligned(std::string_view text, std::size_t to_width) {
  const std::size_t w = width(text);
  // The test comes before the subtraction because the widths are unsigned: a text wider than the
  // column would otherwise wrap round to a huge count of blanks.
  return std::string(w < to_width ? to_width - w : 0, ' ') + std::string(text);
}

// One object of a table. The number stands after the keyword at the start of the row and is
// separate from the cells, so a listing with a "No." column passes it twice.
struct TableRow {
  std::string number;
  std::vector<std::string> cells;  // one per title
  std::string info;                // after the last column ("(7)"); empty: the row ends early
};

// The console's table: the title line starts at the column after "<keyword> <number> ", each
// column is as wide as its longest entry plus two blanks. A row with an info count runs through
// every column to it; a row without one ends after its last value.
std::string console_table(std::string_view keyword, const std::vector<std::string>& titles,
                          const std::vector<TableRow>& rows) {
  if (rows.empty()) return no_objects();
  std::size_t number_width = 0;
  for (const auto& row : rows) number_width = std::max(number_width, width(row.number));
  std::vector<std::size_t> widths;
  // Titles set the minimum widths, so a column stays readable even when all its cells are empty.
  for (const auto& title : titles) widths.push_back(width(title) + 2);
  for (const auto& row : rows) {
    // Cells beyond the last title are ignored, here and when the row is written.
    for (std::size_t i = 0; i < row.cells.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], width(row.cells[i]) + 2);
  }
  // Keyword, blank, number, blank. For "Group" with the numbers 7 and 120 this is 5 + 1 + 3 + 1 =
  // 10, and the row of 7 starts "Group   7 ", also 10 wide.
  const std::size_t lead = width(keyword) + 1 + number_width + 1;
  std::string title_line(lead, ' ');
  for (std::size_t i = 0; i < titles.size(); ++i) title_line += padded(titles[i], widths[i]);
  std::string out = "\x1b[32m" + title_line + "\x1b[0m" + std::string(lfcr);
  for (const auto& row : rows) {
    std::string line = std::string(keyword) + " " + right_aligned(row.number, number_width) + " ";
    // A row with fewer cells than titles is filled with blank columns, so that the info still
    // lands after the last column.
    for (std::size_t i = 0; i < widths.size(); ++i)
      line += padded(i < row.cells.size() ? row.cells[i] : std::string(), widths[i]);
    if (row.info.empty()) {
      // The row begins with the keyword, so cutting the trailing blanks stops at the last visible
      // value.
      line.erase(line.find_last_not_of(' ') + 1);
    } else {
      line += row.info;
    }
    out += line;
    out += lfcr;
  }
  return out;
}

std::string trimmed(std::string text) {
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// "1.017": the universe and the address within it.
std::string patch_text(std::int64_t absolute) {
  // Absolute addresses count from 1, hence the shift by one before dividing and after: 512 gives
  // "1.512", 513 gives "2.001" and 529 gives "2.017". Zero or less gives an empty cell.
  if (absolute < 1) return {};
  const std::string address = std::to_string((absolute - 1) % 512 + 1);
  return std::to_string((absolute - 1) / 512 + 1) + "." +
         std::string(address.size() < 3 ? 3 - address.size() : 0, '0') + address;
}

}  // namespace

std::string no_objects() { return "WARNING, NO OBJECTS FOUND FOR LIST" + std::string(lfcr); }

std::string prompt(std::string_view folder) {
  // The carriage return puts the prompt at the start of the line, and the erase sequence after it
  // clears what is left to its right.
  return "\r " + std::string(folder) + std::string(erase_line);
}

std::string greeting(bool with_prompt) {
  std::string out;
  out += "\x1b[0m";
  out += crlf;
  out += "\x1b[1;33mconsole-sim \xE2\x80\x94 Telnet command line of a simulated console\x1b[0m";
  out += crlf;
  out += "Telnet: Login Enabled";
  out += crlf;
  // This first prompt has no line end, so the login request follows on the same line.
  if (with_prompt) out += " [Channel]>";
  out += "Please login !";
  out += crlf;
  if (with_prompt) out += "\r [Channel]>" + std::string(erase_line);
  return out;
}

std::string echo(std::string_view line) {
  return "Executing : " + std::string(line) + std::string(lfcr);
}

std::string error_line(int number, std::string_view text) {
  return "\x1b[1;31mError #" + std::to_string(number) + ": " + std::string(text) + "\x1b[0m" +
         std::string(lfcr);
}

std::string info_line(std::string_view text) {
  return "\x1b[32m" + std::string(text) + "\x1b[0m" + std::string(lfcr);
}

std::string fixture_type_listing(const std::vector<FixtureType>& types,
                                 const std::map<std::int64_t, int>& used) {
  std::vector<TableRow> rows;
  for (const auto& t : types) {
    // The map holds only types that are in use; a type missing from it is listed with a count of
    // 0.
    const auto found = used.find(t.no);
    const int count = found == used.end() ? 0 : found->second;
    const std::string no = std::to_string(t.no);
    rows.push_back({no,
                    {no, t.long_name, t.short_name, t.manufacturer, t.manufacturer_short,
                     t.dmx_footprint, "1", t.mode, std::to_string(count), "", "[automatic]", ""},
                    "(7)"});
  }
  return console_table("FixtureType",
                       {"No.", "LongName", "ShortName", "Manufacturer", "ShortManu", "DMXFootprint",
                        "Instances", "Mode", "Used", "XYZ", "Model", "RDMFixtureType"},
                       rows);
}

std::string group_listing(const std::vector<Group>& groups) {
  std::vector<TableRow> rows;
  for (const auto& g : groups) {
    const std::string no = std::to_string(g.number);
    // The empty info makes console_table end the row after the name.
    rows.push_back({no, {no, g.name, ""}, ""});
  }
  return console_table("Group", {"No.", "Name", "Info"}, rows);
}

std::string fixture_listing(const std::vector<PatchedFixture>& fixtures,
                            const std::vector<FixtureType>& types) {
  std::vector<TableRow> rows;
  for (const auto& f : fixtures) {
    std::string type = std::to_string(f.type_no);
    const auto known = std::find_if(types.begin(), types.end(),
                                    [&](const FixtureType& t) { return t.no == f.type_no; });
    // Trimming removes the blank left at the end when the type has no mode. An unknown type keeps
    // its bare number.
    if (known != types.end()) type = trimmed(type + " " + known->long_name + " " + known->mode);
    const std::string id = std::to_string(f.fixture_id);
    rows.push_back({id,
                    {f.name, id, "", type, patch_text(f.address), "No", "0.00", "0.00", "0.00",
                     "0.00", "0.00", "0.00", "", ""},
                    "(1)"});
  }
  return console_table("Fixture",
                       {"Name", "FixId", "ChaId", "FixtureType", "Patch", "NoParameters", "PosX",
                        "PosY", "PosZ", "RotX", "RotY", "RotZ", "Info", "RDMID"},
                       rows);
}

std::string fixture_type_listing_two_blank(const std::vector<FixtureType>& types,
                                           const std::map<std::int64_t, int>& instances) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& t : types) {
    const auto found = instances.find(t.no);
    const int count = found == instances.end() ? 0 : found->second;
    rows.push_back({"FixtureType " + std::to_string(t.no), std::to_string(t.no), t.long_name,
                    t.short_name, t.manufacturer, t.manufacturer_short, t.dmx_footprint,
                    std::to_string(count), t.mode, count > 0 ? "Yes" : "No"});
  }
  // The count line is added outside aligned, so its length does not widen the first column.
  return info_line("Fixture types of the show: " + std::to_string(types.size())) + aligned(rows);
}

std::string group_listing_two_blank(const std::vector<Group>& groups) {
  std::string out = "\x1b[32mGroup  No  Name\x1b[0m";
  out += lfcr;
  int index = 0;
  for (const auto& g : groups) {
    // The first figure is the position in the list, the second the group's own number: groups 5
    // and 9 begin "Group 1 5" and "Group 2 9".
    out += "Group " + std::to_string(++index) + " " + std::to_string(g.number) + " " + g.name;
    out += lfcr;
  }
  return out;
}

std::string drive_listing(const std::vector<Drive>& drives, int selected) {
  std::string out = "\x1b[32mDrive  Name  Path\x1b[0m";
  out += lfcr;
  for (const auto& d : drives) {
    out += std::to_string(d.number) + "  name='" + d.name + "' path='" + d.shows.generic_string() +
           "'";
    // When no drive has the selected number, no line is marked.
    if (d.number == selected) out += "  (selected)";
    out += lfcr;
  }
  return out;
}

std::string flood(std::size_t bytes) {
  std::string out;
  out.reserve(bytes);
  // Whole lines are added until the size is reached; the resize below then cuts the last one, so
  // the result has exactly the requested length and may end inside a line.
  for (std::size_t n = 1; out.size() < bytes; ++n) {
    out += "Flood " + std::to_string(n) +
           " ................................................................";
    out += lfcr;
  }
  out.resize(bytes);
  return out;
}

}  // namespace plexaro::console_sim::replies
