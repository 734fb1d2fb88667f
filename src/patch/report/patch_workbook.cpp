// The paperwork's tables as an .xlsx workbook: SpreadsheetML of our own, every sheet's rows
// turned into XML and deflated in slices side by side, so that a rig of 100,000 fixtures is
// saved within a second. Texts go inline in their cells, which keeps each slice independent of
// the others (no shared-strings table to number them in).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "patch/report/patch_tables.h"
#include "patch/report/workbook_zip.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "text/text.h"

namespace plexaro::patch {
namespace {

// A cell holds at most this many UTF-16 units; a longer text is cut with an ellipsis rather
// than failing the whole file.
constexpr std::size_t kMaxCellUnits = 32767;
// Columns fit their widest text up to this many character widths; wider texts run over.
constexpr double kMaxColumnWidth = 60;
// Widths start here both in each slice and in the merge, so a column never ends up narrower: a
// header text of width 3 asks for 3 + 2 = 5 and leaves the 6 in place.
constexpr double kMinColumnWidth = 6;

// East Asian wide and full-width characters take two columns of a sheet's width unit.
int display_width(char32_t c) {
  // The ranges are tested on code points. Full-width letters up to U+FF60 count two columns, while
  // half-width katakana from U+FF61 fall between the last ranges and count one.
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The text as the cell stores it (valid UTF-8, within the cell limit), and its width.
std::string cell_text(std::string_view raw, double& width) {
  // The decoding below reads continuation bytes without a bounds check, so it depends on this call
  // leaving only complete UTF-8 sequences.
  std::string valid = text::valid_utf8(raw);
  width = 0;
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < valid.size()) {
    const auto lead = static_cast<unsigned char>(valid[at]);
    // The lead byte gives the sequence's length, and its low bits are the top of the code point.
    // For "パ" (E3 83 91) the length is 3, and the bits 3, 03 and 11 in hex shift together into
    // U+30D1.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = lead < 0x80   ? lead
                 : lead < 0xE0 ? lead & 0x1F
                 : lead < 0xF0 ? lead & 0x0F
                               : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(valid[at + k]) & 0x3F);
    }
    // The limit counts UTF-16 units, where a character from U+10000 up is a surrogate pair and
    // takes two.
    const std::size_t needs = c >= 0x10000 ? 2 : 1;
    if (units + needs > kMaxCellUnits - 1 && at + length < valid.size()) {
      // Cutting at the start of the current character never splits a sequence. With 40,000 letters
      // "a" the loop gets here at 32,766 units, keeps those letters, and the ellipsis brings the
      // text to 32,767.
      valid.resize(at);
      valid += "…";
      width += 1;
      break;
    }
    units += needs;
    width += display_width(c);
    at += length;
  }
  return valid;
}

// A sheet's rows, its header among them, as Excel counts them.
constexpr std::size_t kMaxRows = 1048576;
// Rows are turned into XML and deflated in slices of this many, side by side.
constexpr std::size_t kSliceRows = 8192;
// XML is handed to the deflater in runs of about this size.
constexpr std::size_t kRunBytes = 256 * 1024;

// The cell formats of styles.xml: the header's and the text's ("@": the cell stays text when
// edited, so "1.017" never turns into a number).
constexpr const char* kHeaderStyle = "1";
// This and the header's number are positions in the cellXfs list that package_parts writes, where
// 0 is the plain format that number cells fall back to. Reordering that list means changing these
// with it.
constexpr const char* kTextStyle = "2";

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A part's declaration and the start of its root element, in SpreadsheetML's namespace.
std::string spreadsheet_part(std::string_view root) {
  // Each root declares the r prefix too, although only the workbook part uses it, for the r:id of
  // its sheets.
  std::string xml(kXmlDeclaration);
  xml += '<';
  xml += root;
  xml += " xmlns=\"";
  xml += kMainNamespace;
  xml += "\" xmlns:r=\"";
  xml += kRelationshipsNamespace;
  xml += "\">";
  return xml;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Writes one unit as four upper-case hex digits, the highest first: 0x0D becomes _x000D_.
void append_escape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "_x";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
  out += '_';
}

// Text as XML character data (or a double-quoted attribute): markup characters as
// references, and what XML cannot carry (control characters, CR, U+FFFE and U+FFFF) as the
// workbook's own _xHHHH_ escapes, with a literal "_xHHHH_" kept literal by escaping its "_".
void append_xml(std::string& out, std::string_view text) {
  // Start of the bytes not yet copied. Ordinary runs are appended whole when a special character
  // or the end is reached, so a text without special characters costs a single append.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char* reference = nullptr;
    bool escape = false;
    unsigned unit = c;
    switch (c) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      case '\t':
      case '\n':
        break;
      case '_':
        // Only an underscore that begins a full seven-character pattern is escaped: "_x0041_"
        // becomes "_x005F_x0041_", which reads back as the literal text and not as "A". An
        // underscore in "a_b" stays as it is.
        escape = i + 6 < text.size() && text[i + 1] == 'x' && is_hex(text[i + 2]) &&
                 is_hex(text[i + 3]) && is_hex(text[i + 4]) && is_hex(text[i + 5]) &&
                 text[i + 6] == '_';
        break;
      case 0xEF:
        // U+FFFE is EF BF BE and U+FFFF is EF BF BF. Setting the lowest bit of the third byte maps
        // both to BF, so one comparison covers the pair.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) | 1) == 0xBF) {
          escape = true;
          unit = static_cast<unsigned char>(text[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF;
        }
        break;
      default:
        // Bytes from 0x80 up are parts of UTF-8 sequences and pass through. CR lands here as well,
        // because an XML parser would turn a raw one into a newline.
        escape = c < 0x20;
    }
    if (reference == nullptr && !escape) continue;
    out.append(text.substr(plain, i - plain));
    if (reference != nullptr) {
      out += reference;
      plain = i + 1;
    } else {
      append_escape(out, unit);
      // The two noncharacters span three bytes and everything else escaped here spans one. The
      // index moves to the last byte consumed, so that the loop's increment goes on right after
      // it.
      plain = unit >= 0xFFFE ? i + 3 : i + 1;
      i = plain - 1;
    }
  }
  out.append(text.substr(plain));
}

void append_number(std::string& out, std::int64_t n) {
  // The longest value, the lowest 64-bit integer, takes 20 characters with its sign, so the
  // conversion cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
  out.append(digits, end);
}

std::string column_letters(std::size_t col) {
  std::string name;
  // Letters count from 1 with no zero digit, hence the n - 1 in both places. Column 0 gives "A",
  // 25 gives "Z", and 26 starts with n = 27, which yields "A", then n = 1 and another "A": "AA".
  for (std::size_t n = col + 1; n > 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

// One sheet row's cells, each text fitted to a cell and its column widened to fit it.
template <typename Cells>
void append_row(std::string& out, std::size_t row_number, const Cells& cells,
                const std::vector<std::string>& columns, std::vector<double>& widths,
                const char* text_style) {
  // Adds two characters of room to a cell's width and caps the result at kMaxColumnWidth. A column
  // only grows, so the order in which rows are seen does not matter.
  const auto wider = [&](std::size_t col, double width) {
    widths[col] = std::max(widths[col], std::min(width + 2, kMaxColumnWidth));
  };
  char row_digits[24];
  const auto row_end = std::to_chars(std::begin(row_digits), std::end(row_digits), row_number).ptr;
  const std::string_view row_text(row_digits, static_cast<std::size_t>(row_end - row_digits));
  out += "<row r=\"";
  out += row_text;
  out += "\">";
  // Stops at the shorter of the two, so cells beyond the headers are dropped and a short row
  // simply ends early.
  for (std::size_t col = 0; col < columns.size() && col < cells.size(); ++col) {
    const auto& cell = cells[col];
    const std::string* value = nullptr;
    const std::int64_t* number = nullptr;
    // The header row is a vector of plain strings and the table rows hold TableCell variants; the
    // choice is made at compile time so that one function serves both.
    if constexpr (std::is_same_v<std::decay_t<decltype(cell)>, TableCell>) {
      value = std::get_if<std::string>(&cell);
      number = std::get_if<std::int64_t>(&cell);
      // An empty variant writes no cell at all. Cells carry their own reference such as "C5", so a
      // gap does not shift the ones after it.
      if (value == nullptr && number == nullptr) continue;
    } else {
      value = &cell;
    }
    out += "<c r=\"";
    out += columns[col];
    out += row_text;
    if (number != nullptr) {
      out += "\"><v>";
      // A number cell has neither a style nor a type attribute, which makes it a plain number. Its
      // width is the count of bytes append_number adds, the minus sign included.
      const std::size_t digits_at = out.size();
      append_number(out, *number);
      wider(col, static_cast<double>(out.size() - digits_at));
      out += "</v></c>";
      continue;
    }
    double width = 0;
    const std::string stored = cell_text(*value, width);
    wider(col, width);
    out += "\" s=\"";
    out += text_style;
    // An empty text still gets a cell, so that its style applies when someone types into it later.
    if (stored.empty()) {
      out += "\"/>";
      continue;
    }
    out += "\" t=\"inlineStr\"><is>";
    // Without xml:space="preserve" a reader may drop blanks at either end of a text. The check
    // looks at the stored text, after any cut.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    out += blank(stored.front()) || blank(stored.back()) ? "<t xml:space=\"preserve\">" : "<t>";
    append_xml(out, stored);
    out += "</t></is></c>";
  }
  out += "</row>";
}

// What one job hands back for its rows: workbook_bytes moves the pieces into the sheet's entry and
// takes the widest of the widths.
struct Slice {
  std::vector<zip::Piece> pieces;  // more than one only where the rows' XML passes kPieceBytes
  std::vector<double> widths;
};

// Rows [first, end) of a table as deflated sheet XML, and the widths their cells need.
Slice slice_of(const Table& table, std::size_t first, std::size_t end,
               const std::vector<std::string>& columns) {
  Slice slice;
  slice.widths.assign(columns.size(), kMinColumnWidth);
  std::string xml;
  xml.reserve(kRunBytes + 64 * 1024);
  slice.pieces.emplace_back();
  for (std::size_t row = first; row < end; ++row) {
    // Sheet rows count from 1 and the header takes the first, so the table's row 0 is sheet row 2.
    append_row(xml, row + 2, table.rows[row], columns, slice.widths, kTextStyle);
    if (xml.size() >= kRunBytes) {
      // The check comes before the add, so a piece grows past kPieceBytes only if a single run is
      // larger than that by itself.
      if (slice.pieces.back().size() + xml.size() > zip::kPieceBytes) {
        slice.pieces.back().finish(false);
        slice.pieces.emplace_back();
      }
      slice.pieces.back().add(xml);
      xml.clear();
    }
  }
  // Hands over the rows left below kRunBytes. The piece is finished without closing the stream,
  // because the sheet's tail always follows and closes it.
  slice.pieces.back().add(xml);
  slice.pieces.back().finish(false);
  return slice;
}

// Every table's rows in slices, made on as many threads as the machine has to spare.
std::vector<std::vector<Slice>> slices_of(const std::vector<Table>& tables,
                                          const std::vector<std::vector<std::string>>& columns) {
  struct Job {
    std::size_t table, index, first, end;
  };
  std::vector<Job> jobs;
  std::vector<std::vector<Slice>> slices(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const std::size_t rows = tables[t].rows.size();
    // Rounds up: 100,000 rows make 13 slices, the last covering rows 98,304 to 99,999. A table
    // without rows gets no slice. The vectors reach their full size before a thread starts, so
    // none is reallocated while others write to it.
    slices[t].resize((rows + kSliceRows - 1) / kSliceRows);
    for (std::size_t i = 0; i * kSliceRows < rows; ++i) {
      jobs.push_back({t, i, i * kSliceRows, std::min(rows, (i + 1) * kSliceRows)});
    }
  }
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto work = [&] {
    // Each thread claims the next job by raising the shared counter, so a job is taken once and a
    // fast thread simply takes more of them.
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      try {
        const Job& job = jobs[j];
        // Each job writes its own element, so the results need no lock; only the failure is shared
        // under the mutex.
        slices[job.table][job.index] =
            slice_of(tables[job.table], job.first, job.end, columns[job.table]);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        // Only the first failure is kept. Moving the counter to the end keeps the others from
        // starting new jobs, while slices already begun run to their end.
        if (!failure) failure = std::current_exception();
        next = jobs.size();
      }
    }
  };
  const std::size_t helpers =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs.size());
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread works too. With a single job no thread is started,
  // and with none work() returns at once.
  for (std::size_t i = 1; i < helpers; ++i) threads.emplace_back(work);
  work();
  // The threads use this function's locals by reference, so they are joined before the failure is
  // rethrown. Joining also makes their slices visible here.
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  return slices;
}

// A fitted width of 12 gives (12 * 7 + 5) / 7 = 12.714, times 256 is 3254.86, floored to 3254, so
// the text is "12.7109375".
std::string column_width_text(double width) {
  // As Excel stores a width that the user typed: in whole 1/256 of a character, the cell's
  // padding of 5 pixels included at 7 pixels a character.
  const double stored = std::floor((width * 7 + 5) / 7 * 256) / 256;
  char digits[32];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), stored).ptr;
  return std::string(digits, end);
}

// The table's bottom right cell, header row counted: three columns and ten rows end at "C11". The
// columns must not be empty, which the callers check first.
std::string range_end(const Table& table, const std::vector<std::string>& columns) {
  return columns.back() + std::to_string(table.rows.size() + 1);
}

// The sheet XML before the first table row: its extent, the frozen header, the column widths and
// the header row.
std::string sheet_head(const Table& table, const std::vector<std::string>& columns,
                       std::vector<double>& widths, bool selected) {
  // Built before the rest, although it is written last, because it may widen the columns and the
  // cols element has to stand before sheetData with the final widths.
  std::string header_row;
  append_row(header_row, 1, table.headers, columns, widths, kHeaderStyle);
  std::string xml = spreadsheet_part("worksheet");
  xml += "<dimension ref=\"";
  xml += columns.empty() ? std::string("A1") : "A1:" + range_end(table, columns);
  xml += "\"/><sheetViews><sheetView ";
  // Passed as true for the first sheet alone, so that the sheets do not open as a selected group.
  if (selected) xml += "tabSelected=\"1\" ";
  xml +=
      "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
      "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!columns.empty()) {
    xml += "<cols>";
    for (std::size_t col = 0; col < columns.size(); ++col) {
      const std::string n = std::to_string(col + 1);
      xml += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + column_width_text(widths[col]) +
             "\" customWidth=\"1\"/>";
    }
    xml += "</cols>";
  }
  xml += "<sheetData>";
  xml += header_row;
  return xml;
}

std::string sheet_tail(const Table& table, const std::vector<std::string>& columns) {
  std::string xml = "</sheetData>";
  // The format fixes the order of a worksheet's elements: autoFilter comes after sheetData and
  // before pageMargins.
  if (!columns.empty()) xml += "<autoFilter ref=\"A1:" + range_end(table, columns) + "\"/>";
  xml +=
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";
  return xml;
}

// An entry made of a single piece, closed at once; it serves the small parts that need no slicing.
zip::Entry whole_entry(std::string name, std::string_view bytes) {
  zip::Entry entry{std::move(name), {}};
  entry.pieces.emplace_back();
  entry.pieces.back().add(bytes);
  entry.pieces.back().finish(true);
  return entry;
}

// A sheet name as a formula refers to it, in single quotes with inner ones doubled: A'B becomes
// 'A''B'.
std::string quoted_sheet_name(const std::string& name) {
  std::string quoted = "'";
  for (char c : name) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// Builds the parts around the sheets. The sheets themselves are added by workbook_bytes, and their
// file names and numbering must match the sheet1.xml, sheet2.xml and so on that are declared here.
std::vector<zip::Entry> package_parts(const std::vector<Table>& tables,
                                      const std::vector<std::vector<std::string>>& columns) {
  std::string types(kXmlDeclaration);
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  std::string relationships(kXmlDeclaration);
  relationships +=
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string workbook = spreadsheet_part("workbook");
  workbook += "<bookViews><workbookView/></bookViews><sheets>";
  std::string filters;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const std::string n = std::to_string(t + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    relationships += "<Relationship Id=\"rId" + n +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/worksheet\" Target=\"worksheets/sheet" +
                     n + ".xml\"/>";
    workbook += "<sheet name=\"";
    append_xml(workbook, tables[t].name);
    workbook += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    if (!columns[t].empty()) {
      // Excel keeps an autofilter's range as this hidden name beside the sheet's own.
      filters += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(t) +
                 "\" hidden=\"1\">";
      // For a sheet パッチ of three columns and ten rows this is 'パッチ'!$A$1:$C$11, the same range as
      // the autoFilter in sheet_tail. localSheetId counts sheets from 0, while sheetId and rId
      // count from 1.
      append_xml(filters, quoted_sheet_name(tables[t].name) + "!$A$1:$" + columns[t].back() + "$" +
                              std::to_string(tables[t].rows.size() + 1));
      filters += "</definedName>";
    }
  }
  types += "</Types>";
  // The sheets take rId1 up to the number of tables, so the styles get the next free id.
  const std::string styles_id = std::to_string(tables.size() + 1);
  relationships += "<Relationship Id=\"rId" + styles_id +
                   "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
  workbook += "</sheets>";
  if (!filters.empty()) workbook += "<definedNames>" + filters + "</definedNames>";
  workbook += "</workbook>";

  // The entries refer to each other by position. The first two fills are the ones spreadsheet
  // programs reserve (none and gray125), so the header's grey is fill 2; number format 49 is the
  // built-in text format "@".
  std::string styles = spreadsheet_part("styleSheet");
  styles +=
      "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
      "</font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill>"
      "<patternFill patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\">"
      "<fgColor rgb=\"FFE8E8EC\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
      "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border><border>"
      "<left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/>"
      "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
      "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\" "
      "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" "
      "fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
      "applyBorder=\"1\"/><xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
      "xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
      "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

  std::vector<zip::Entry> parts;
  parts.push_back(whole_entry("[Content_Types].xml", types));
  parts.push_back(whole_entry(
      "_rels/.rels",
      std::string(kXmlDeclaration) +
          "<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
  parts.push_back(whole_entry("xl/workbook.xml", workbook));
  parts.push_back(whole_entry("xl/_rels/workbook.xml.rels", relationships));
  parts.push_back(whole_entry("xl/styles.xml", styles));
  return parts;
}

// Checks the tables, has their rows deflated in parallel, then joins each sheet from a head, the
// row pieces in order and a tail. The target is not opened here; its path only serves the error
// messages.
std::string workbook_bytes(const std::filesystem::path& target, const std::vector<Table>& tables) {
  std::vector<std::vector<std::string>> columns;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Table& table = tables[t];
    // The header takes one row, so a table may hold up to 1,048,575 rows of its own.
    if (table.rows.size() + 1 > kMaxRows) {
      throw std::runtime_error(
          "シート「" + table.name + "」の行数 " + std::to_string(table.rows.size()) +
          " がExcelの上限を超えるため保存できません: " + platform::utf8_from_path(target));
    }
    for (std::size_t earlier = 0; earlier < t; ++earlier) {
      if (tables[earlier].name == table.name) {
        throw std::runtime_error("ファイルを書き込めません: " + platform::utf8_from_path(target) +
                                 ": シート名「" + table.name + "」が二つあります");
      }
    }
    std::vector<std::string> names;
    for (std::size_t col = 0; col < table.headers.size(); ++col) {
      names.push_back(column_letters(col));
    }
    columns.push_back(std::move(names));
  }

  auto slices = slices_of(tables, columns);
  std::vector<zip::Entry> parts = package_parts(tables, columns);
  for (std::size_t t = 0; t < tables.size(); ++t) {
    // The rows are finished before the head is written, because the column widths stand at the top
    // of the sheet yet depend on its last row. Each slice measured only its own rows, so the
    // widest is taken per column.
    std::vector<double> widths(columns[t].size(), kMinColumnWidth);
    for (const Slice& slice : slices[t]) {
      for (std::size_t col = 0; col < widths.size(); ++col) {
        widths[col] = std::max(widths[col], slice.widths[col]);
      }
    }
    zip::Entry sheet{"xl/worksheets/sheet" + std::to_string(t + 1) + ".xml", {}};
    sheet.pieces.emplace_back();
    sheet.pieces.back().add(sheet_head(tables[t], columns[t], widths, t == 0));
    sheet.pieces.back().finish(false);
    // Slices are joined in index order, whichever thread finished first, which keeps the rows in
    // sequence. The pieces are moved, since they cannot be copied.
    for (Slice& slice : slices[t]) {
      for (zip::Piece& piece : slice.pieces) sheet.pieces.push_back(std::move(piece));
    }
    // The tail is the one piece of a sheet that closes the deflate stream, so it has to stay last.
    sheet.pieces.emplace_back();
    sheet.pieces.back().add(sheet_tail(tables[t], columns[t]));
    sheet.pieces.back().finish(true);
    parts.push_back(std::move(sheet));
  }
  try {
    return zip::zip_file(parts);
  } catch (const std::runtime_error& error) {
    // The zip code knows only entry names, so the target's path is added here.
    throw std::runtime_error(std::string(error.what()) + ": " + platform::utf8_from_path(target));
  }
}

}  // namespace

// The whole workbook is built in memory before the write is called, so a failed check or a full
// zip throws while the target is still untouched.
void write_patch_workbook(const std::filesystem::path& path, const std::vector<Table>& tables) {
  platform::write_file_atomically(path, workbook_bytes(path, tables));
}

}  // namespace plexaro::patch
