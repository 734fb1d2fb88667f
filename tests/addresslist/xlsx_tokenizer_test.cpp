// Our sheet tokenizer beside expat, the reference: the same sheet read either way gives the same
// cells or the same error; what the tokenizer does not know it hands over instead of guessing;
// and what writers really produce it reads itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/sheet_handler.h"
#include "addresslist/xlsx/workbook.h"
#include "xlsx_test_support.h"

namespace plexaro::addresslist::xlsx {
namespace {

using namespace xlsx::testing;
using detail::SheetPath;

// Everything the store of sheet "S" holds once read along `path`, or the error.
std::string reading_of(const std::string& file, SheetPath path) {
  try {
    auto book = detail::open_workbook(file);
    const auto data = detail::read_sheet(*book, book->sheets.at(0), path);
    // The column count and the row boundaries go into the text beside the cells, so two readings
    // that hold the same cells but divide them into rows differently do not compare equal.
    std::string out = std::to_string(data->column_count) + "|";
    for (const std::uint32_t b : data->row_begin) out += std::to_string(b) + ",";
    out += "\n";
    for (std::size_t i = 0; i < data->cells.size(); ++i) {
      // A cell does not carry its place, so the column comes from the stored entry with the same
      // index. Kind, text, number and boolean are all written whatever the kind is, which also
      // shows a difference in a field that the kind does not use. Numbers get the six decimals of
      // std::to_string, so 1.5 appears as 1.500000.
      const Cell& cell = data->cells[i];
      out += std::to_string(data->cells.stored(i).column) + "/" +
             std::to_string(static_cast<int>(cell.kind)) + "/" + std::string(cell.text) + "/" +
             std::to_string(cell.number) + (cell.boolean ? "/T " : "/F ");
    }
    return out;
  } catch (const WorkbookError& e) {
    // The error becomes part of the returned value, so that a comparison of two paths covers the
    // wording of the message too. Only WorkbookError is turned into text; another exception
    // escapes and fails the test that called.
    return std::string("error: ") + e.what();
  }
}

// Hands `part` over `step` bytes at a time.
detail::ReadBytes reader_over(const std::string& part, std::size_t step) {
  // The reader refers to the caller's string without copying it, so the string must outlive the
  // reader. The position belongs to the closure and moves on with each call, which makes a reader
  // good for one pass; a second pass needs a new one.
  return [&part, step, at = std::size_t{0}](char* out, std::size_t n) mutable {
    // The smallest of the room offered, the step and the bytes left. With 10 bytes, a step of 4
    // and enough room, the calls return 4, 4, 2 and then 0, which marks the end.
    const std::size_t count = std::min({n, step, part.size() - at});
    std::memcpy(out, part.data() + at, count);
    at += count;
    return count;
  };
}

// Whether the tokenizer reads `part` itself, handed over `step` bytes at a time.
bool tokenizer_takes(const std::string& part, std::size_t step) {
  detail::SheetData data;
  data.row_begin.clear();  // as the reader hands the store over
  detail::Styles styles;
  // The handler gets empty styles and no shared strings. The result therefore says whether the
  // tokenizer accepts the part, not whether a whole workbook could use its cells: a shared-string
  // index that is out of range still counts as read here.
  detail::SheetHandler handler(styles, false, data);
  return detail::tokenize_sheet(reader_over(part, step), handler);
}

// One fixture-like row per line, so that line numbers in messages tell where a fault lies.
std::string rows(int first, int last, bool numbered = true, const std::string& tag = "row") {
  // Each row holds a shared string, a styled number, an inline text and a boolean. Row 4, for
  // example, has the index 4 % 3 = 1, the number 4.5, the text "x4" and the boolean 0. The index
  // stays within 0 to 2, matching the three strings that write_case supplies.
  std::string out;
  for (int k = first; k <= last; ++k) {
    const std::string n = std::to_string(k);
    // Without numbers the row's place follows from its order alone. The cells have no reference in
    // either form, so their columns come from order as well.
    const std::string at = numbered ? " r=\"" + n + "\"" : "";
    // Only the row element takes the given tag. With "x:row" the cells inside keep their plain
    // names, so their namespace depends on whether the document declares a default one.
    out += "<" + tag + at + "><c t=\"s\"><v>" + std::to_string(k % 3) + "</v></c><c s=\"1\"><v>" +
           n + ".5</v></c><c t=\"inlineStr\"><is><t>x" + n + "</t></is></c><c t=\"b\"><v>" +
           std::to_string(k % 2) + "</v></c></" + tag + ">\n";
  }
  return out;
}

// One sheet part with the verdict expected of the tokenizer. The name serves only to identify the
// case in failure messages.
struct Case {
  const char* name;
  std::string sheet;
  bool handed_over;  // what the tokenizer leaves to expat
};

// Other tests pick cases by position: KnownAnswers uses 0, 4, 5 and 6, and
// FlippedBytesReadTheSameEitherWay uses 5 and 1. Add new cases at the end, or those tests will
// check the wrong sheets.
std::vector<Case> cases() {
  // The declaration and the root are kept apart for cases that need their own encoding, prefix or
  // surroundings; the others get theirs from sheet_xml.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string root = std::string("<worksheet xmlns=\"") + kMainNs + "\">";
  return {
      {"numbered rows", sheet_xml(rows(1, 30)), false},
      {"rows without numbers", sheet_xml(rows(1, 10) + rows(11, 20, false) + rows(21, 25)), false},
      {"rows again out of order (the later cell wins)",
       sheet_xml(rows(1, 15) + rows(5, 12) + rows(16, 20) + rows(2, 3)), false},
      {"empty rows and cells",
       sheet_xml(rows(1, 5) + "<row r=\"30\"/>\n<row r=\"31\"><c r=\"B31\"/></row>\n" +
                 rows(40, 45)),
       false},
      {"attributes in any order and quoting, white space where XML allows it",
       sheet_xml("<row\n r='1'\tspans=\"1:3\" ><c\r\n t = 's'  r=\"A1\"><v>1</v ></c>"
                 "<c s='1' r='B1' ><v>\n45413.25\n</v></c><c t=\"inlineStr\" r=\"C1\"/></row >"),
       false},
      {"entities, character references and escapes",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lt;&gt;&amp;&quot;&apos;"
                 "&#65;&#x42;&#x1F600;_x0043__x000D_</t></is></c><c r=\"B1\" t=\"str\"><f>A1&amp;"
                 "\"\"</f><v>a&#10;b\r\nc\rd</v></c><c r=\"C&#x31;\"><v>7</v></c></row>"),
       false},
      {"rich runs, phonetic runs left out, kept spaces",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>照明</t></r>"
                 "<r><t xml:space=\"preserve\"> 器具 </t></r><rPh sb=\"0\" eb=\"2\"><t>ショウメイ"
                 "</t></rPh></is></c><c r=\"B1\" t=\"e\"><f>NA()</f><v>#N/A</v></c><c r=\"C1\" "
                 "t=\"d\"><v>2024-05-01T08:15:30</v></c><c r=\"D1\"><f>SUM(X1:X9)</f></c></row>"),
       false},
      {"prefixed root",
       head + "<x:worksheet xmlns:x=\"" + kMainNs + "\" xmlns=\"" + kMainNs + "\"><sheetData>" +
           rows(1, 20) + "</sheetData></x:worksheet>",
       false},
      {"prefixed rows",
       head + "<x:worksheet xmlns:x=\"" + kMainNs + "\"><x:sheetData>" +
           rows(1, 20, true, "x:row") + "</x:sheetData></x:worksheet>",
       false},
      {"a byte-order mark and CR LF line ends",
       "\xEF\xBB\xBF" + head + root + "<sheetData>\r\n" + rows(1, 15) + "\r\n" + rows(16, 30) +
           "</sheetData></worksheet>\r\n",
       false},
      {"content after sheetData",
       head + root + "<sheetData>" + rows(1, 20) +
           "</sheetData><pageMargins left=\"0.7\"/><extLst><ext "
           "xmlns:x14=\"urn:x\"><x14:cf x14:id=\"1\"/></ext></extLst>"
           "</worksheet>",
       false},
      {"row tags inside comments and CDATA",
       sheet_xml(rows(1, 10) + "<!-- <row r=\"90\"><c><v>1</v></c></row> -->\n" + rows(11, 20) +
                 "<row r=\"21\"><c t=\"str\"><v><![CDATA[<row r=\"91\">]]></v></c></row>\n"),
       true},
      {"a processing instruction", sheet_xml(rows(1, 3) + "<?pi x?>" + rows(4, 5)), true},
      {"a document in another encoding",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + root + "<sheetData>" + rows(1, 10) +
           "<row r=\"11\"><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>\n" +
           "</sheetData></worksheet>",
       true},
      {"a byte that is not UTF-8",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>"),
       true},
      {"an entity expat refuses too",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>"),
       true},
      {"a document type", "<!DOCTYPE w>" + root + "<sheetData/></worksheet>", true},
      {"broken XML near the end", sheet_xml(rows(1, 28) + "<row r=\"29\"><c><v>1</v></row>\n"),
       true},
      {"end tags that do not match", sheet_xml(rows(1, 3) + "<row><c><v>1</c></v></row>"), true},
      {"a repeated attribute", sheet_xml("<row r=\"1\"><c r=\"A1\" r=\"B1\"><v>1</v></c></row>"),
       true},
      {"a second root", sheet_xml(rows(1, 3)) + "<worksheet/>", true},
      {"shared-string index out of range near the end",
       sheet_xml(rows(1, 28) + "<row r=\"29\"><c r=\"C29\" t=\"s\"><v>9</v></c></row>\n"),
       false},  // the tokenizer reads it; the workbook's strings then send it to expat
      {"faults in two places: the first one counts",
       sheet_xml(rows(1, 5) + "<row r=\"6\"><c r=\"B6\"><v>1,5</v></c></row>\n" + rows(7, 28) +
                 "<row r=\"29\"><c><v>1</v></row>\n"),
       true},
      {"cells in the shapes writers use, beside shapes one byte away from them",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>45413.5</v>"
                 "</c><c r=\"C1\" t=\"inlineStr\"><is><t>照明 (8ch) 1</t></is></c><c r=\"D1\" "
                 "s=\"1\"/><c r=\"E1\"></c><c r=\"F1\"><v></v></c><c r=\"G1\" t=\"inlineStr\">"
                 "<is><t></t></is></c></row>\n<row r=\"2\"><c r=\"A2\"  t=\"s\"><v>2</v></c><c "
                 "r='B2'><v>3</v></c><c r=\"C2\" ><v>4</v></c><c r=\"D2\" t=\"inlineStr\"><is><t>a"
                 " &amp; b</t></is></c><c r=\"E2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> "
                 "c </t></is></c><c r=\"F2\"><v>5</v><f>1</f></c><c r=\"G2\"><v>6\r\n</v></c><c "
                 "r=\"H2\" t=\"inlineStr\"><is><t>x</t><t>y</t></is></c><x:c r=\"I2\"><v>7</v>"
                 "</x:c></row>\n"),
       false},
      {"number cells in the shapes writers use, beside shapes one byte away from them",
       sheet_xml(
           "<row r=\"3\"><c r=\"A3\"><v>12</v></c><c r=\"B3\" s=\"1\"><v>45413</v></c>"
           "<c r=\"C3\" t=\"n\"><v>7</v></c><c r=\"D3\" s=\"1\" t=\"n\"><v>1</v></c><c "
           "r=\"E3\" s=\"\"><v>2</v></c><c r=\"F3\"><v>0123456789012345</v></c><c r=\"G3\">"
           "<v>-1</v></c><c r=\"H3\"><v>1.5</v></c><c r=\"I03\"><v>8</v></c><c r=\"J33\">"
           "<v>9</v></c><c r=\"K3\" t=\"n\" s=\"1\"><v>3</v></c><c r=\"L3\" s=\"99999999999\">"
           "<v>4</v></c><c r=\"M3\"><v> 5</v></c><c r=\"N3\"><v>6</v><f>1</f></c><c "
           "r=\"O3\" t=\"s\"><v>1</v></c></row>\n<row><c r=\"A4\"><v>6</v></c></row>"
           "<row r=\"5\"><c r=\"A5\"><v>1</v></c><c r=\"A5\"><v>2</v></c></row>"),
       false},
      {"a cell inside a cell's value, then a cell that the general path reads",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>x<c r=\"B1\"><v>1</v></c>y</v></c><c "
                 "r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">z</t></is></c><c "
                 "r=\"D1\" t=\"str\"><v>x<c r=\"E1\" t=\"inlineStr\"><is><t>q</t></is></c>y</v>"
                 "</c></row>"),
       false},
      {"a cell whose text holds ]]>",
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a]]>b</v></c></row>"), true},
      {"an index out of range early, broken XML late",
       sheet_xml(rows(1, 5) + "<row r=\"6\"><c r=\"D6\" t=\"s\"><v>7</v></c></row>\n" +
                 rows(7, 28) + "<row r=\"29\"><c><v>1</v></row>\n"),
       true},
  };
}

std::string write_case(const ScratchDir& dir, const std::string& sheet) {
  // The name is the same on every call, so within one directory a new case takes the place of the
  // one before. Whatever is needed from a file has to be read before the next call.
  const std::string path = dir.file("sheet.xlsx");
  // The sheets rely on these tables: shared strings 0, 1 and 2 are Spot, Wash and LED, and style 1
  // has number format 14, a built-in date format, so numbers with s="1" read as dates. The third
  // string has a phonetic run, whose "x" must not appear in the text.
  write_zip(path,
            workbook_parts({{"S", sheet}},
                           shared_strings_xml("<si><t>Spot</t></si><si><t>Wash</t></si>"
                                              "<si><r><t>LED</t></r><rPh><t>x</t></rPh></si>"),
                           styles_xml({0, 14})));
  return path;
}

TEST(XlsxTokenizer, ReadsAsExpatDoesOrHandsOver) {
  ScratchDir dir;
  for (const Case& c : cases()) {
    const std::string path = write_case(dir, c.sheet);
    const std::string by_expat = reading_of(path, SheetPath::Expat);
    // Equality alone proves little for a sheet that the tokenizer hands over, because expat then
    // produces both readings. The check of tokenizer_takes below it tells whether the tokenizer
    // did the work itself.
    EXPECT_EQ(reading_of(path, SheetPath::Tokenizer), by_expat) << c.name;
    // Every construct also cut across two reads: the carry-over must not change the verdict.
    for (const std::size_t step : {1, 2, 3, 5, 8, 13, 64, 4096}) {
      // A step of 1 separates every byte from the next, so tags, entities and multi-byte
      // characters all arrive in pieces; the other steps move the cuts to other places. The
      // verdict has to be the same for each of them, for sheets handed over as well as for sheets
      // read.
      EXPECT_EQ(tokenizer_takes(c.sheet, step), !c.handed_over) << c.name << ", step " << step;
    }
  }
}

TEST(XlsxTokenizer, KnownAnswers) {
  // Against values rather than against expat, so that a fault common to both shows too.
  ScratchDir dir;
  const std::vector<Case> all = cases();
  // The workbook is a temporary that is gone when the lambda returns, and the next call writes
  // over its file. The sheets below stay in use after both, so this test depends on a Sheet
  // keeping its data by itself.
  const auto sheet_of = [&](std::size_t i) {
    return Workbook::open(write_case(dir, all[i].sheet)).sheet("S");
  };
  const Sheet numbered = sheet_of(0);
  // An assertion that stops the test, since the loop below indexes 30 rows.
  ASSERT_EQ(numbered.row_count(), 30u);
  const char* const names[] = {"Spot", "Wash", "LED"};
  for (std::size_t r = 0; r < 30; ++r) {
    // Index r counts from 0 while the sheet's rows count from 1, hence r + 1. For r = 0 the row is
    // 1, its index is 1 % 3 = 1 and the name is Wash; for r = 2 it is 3 % 3 = 0 and Spot.
    EXPECT_EQ(numbered.cell(r, 0).text, names[(r + 1) % 3]) << r;
    EXPECT_EQ(numbered.cell(r, 1).kind, CellKind::DateTime) << r;
  }
  const Sheet quoting = sheet_of(4);
  EXPECT_EQ(quoting.cell(0, 0).text, "Wash");
  // The stored value is 45413.25 between line breaks, which must not spoil the number. Day 45413
  // is 2024-05-01 and a quarter of a day is 06:00.
  EXPECT_EQ(cell_text_form(quoting.cell(0, 1)), "2024-05-01 06:00:00");
  const Sheet escapes = sheet_of(5);
  // References 65 and x42 give A and B, x1F600 gives the four UTF-8 bytes, and the escapes _x0043_
  // and _x000D_ give C and a carriage return. The literal is split before the C because C is a hex
  // digit and would otherwise be taken into the \x80 escape.
  EXPECT_EQ(escapes.cell(0, 0).text,
            "<>&\"'AB\xF0\x9F\x98\x80"
            "C\r");
  // XML turns a raw CR LF and a lone CR into one LF each, while the reference for character 10 is
  // an LF already, so all three breaks come out alike. The carriage return of the cell before
  // survives because it is written as an escape.
  EXPECT_EQ(escapes.cell(0, 1).text, "a\nb\nc\nd");
  // The reference of this cell is written as C followed by a character reference for 1. Column
  // index 2 holds the 7 only if attribute values are decoded before they are read as cell
  // references.
  EXPECT_EQ(escapes.cell(0, 2).number, 7);
  const Sheet rich = sheet_of(6);
  // The two runs are joined, the blanks around the second are kept and the phonetic run is left
  // out.
  EXPECT_EQ(rich.cell(0, 0).text, "照明 器具 ");
  EXPECT_EQ(rich.cell(0, 1).text, "#N/A");
  EXPECT_EQ(cell_text_form(rich.cell(0, 2)), "2024-05-01 08:15:30");
  // A formula without a stored value leaves an empty cell; the formula's text is not taken for the
  // value.
  EXPECT_TRUE(rich.cell(0, 3).empty());
}

TEST(XlsxTokenizer, WritersOutputIsReadWithoutHandingOver) {
  // The committed fixtures come from LibreOffice, openpyxl and libxlsxwriter: real writers'
  // sheets must not fall back to expat, or the tokenizer buys nothing.
  std::size_t sheets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PLEXARO_XLSX_FIXTURE_DIR)) {
    if (entry.path().extension() != ".xlsx") continue;
    int error = 0;
    zip_t* archive = zip_open(entry.path().string().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << entry.path();
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
      const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
      // Other entries of the archive, such as styles and shared strings, are not sheets and are
      // passed over.
      if (!name.starts_with("xl/worksheets/sheet")) continue;
      zip_stat_t stat;
      zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
      // The size in the entry's statistics is the uncompressed one, so the buffer holds the whole
      // part. The read must then return exactly that count; a failure returns -1, which is why the
      // comparison is signed.
      std::string part(stat.size, '\0');
      zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
      ASSERT_EQ(zip_fread(file, part.data(), stat.size), static_cast<zip_int64_t>(stat.size));
      zip_fclose(file);
      EXPECT_TRUE(tokenizer_takes(part, 4096)) << entry.path() << " " << name;
      ++sheets;
    }
    zip_close(archive);
  }
  // A lower bound, because with an empty directory or renamed parts the loops would check nothing
  // and the test would still pass.
  EXPECT_GE(sheets, 5u);
}

TEST(XlsxTokenizer, SharedStringsInWritersShapesAndShapesOneByteAway) {
  const std::string part = shared_strings_xml(
      "<si><t>Spot</t></si><si><t>照明 (8ch) 1</t></si><si><t></t></si><si><t>a_x0041_b</t></si>"
      "<si><t>a &amp; b</t></si><si><t xml:space=\"preserve\"> c </t></si><si> <t>d</t></si>"
      "<si><t>e</t> </si><si><r><t>LED</t></r><rPh><t>x</t></rPh></si><si><t>f</t><rPh><t>y</t>"
      "</rPh></si><si><t>g\r\nh</t></si><si><t>i</t><t>j</t></si><si/><si><t/></si>");
  // One entry for each si element, in order. The two empty forms at the end count as well: cells
  // refer to strings by position, so leaving one out would shift all that follow it.
  const std::vector<std::string_view> expected = {
      "Spot", "照明 (8ch) 1", "",  "aAb",  "a & b", " c ", "d",
      "e",    "LED",          "f", "g\nh", "ij",    "",    ""};
  // The callback throws a type that no test code here catches, so a complaint from expat fails the
  // test instead of passing for a result.
  const auto by_expat = detail::parse_shared_strings(
      reader_over(part, 4096), [](const std::string& why) { throw std::runtime_error(why); });
  EXPECT_EQ(by_expat->items, expected);
  // Every shape also cut across two reads.
  for (const std::size_t step : {1, 2, 3, 5, 8, 13, 64, 4096}) {
    const auto by_tokenizer = detail::tokenize_shared_strings(reader_over(part, step));
    // The next line goes through the pointer, so a null result has to end the test here.
    ASSERT_NE(by_tokenizer, nullptr) << "step " << step;
    EXPECT_EQ(by_tokenizer->items, expected) << "step " << step;
  }
}

TEST(XlsxTokenizer, FlippedBytesReadTheSameEitherWay) {
  // Random damage to the sheet part: wherever it lands, both paths agree.
  const std::string sheet = cases()[5].sheet + cases()[1].sheet;
  ScratchDir dir;
  // The seed is fixed and the standard defines the sequence of mt19937, so every run damages the
  // same places and a failing round can be repeated.
  std::mt19937 random(20240502);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = sheet;
    // One, two or three replacements in turn: round 0 makes one, round 1 two, round 2 three and
    // round 3 one again.
    for (int n = 1 + round % 3; n > 0; --n) {
      // The literal holds 18 bytes before its terminating null, and the modulus must follow any
      // change to it. They are mostly characters that matter to XML or to the sheet's tags, plus
      // the first byte of a three-byte UTF-8 character without its rest. A draw may pick the byte
      // that is already there or a place hit before, so a round can change fewer bytes than it
      // draws.
      damaged[random() % damaged.size()] = "<>/\"' =&;#rcv0x\n\r\xE3"[random() % 18];
    }
    const std::string path = write_case(dir, damaged);
    ASSERT_EQ(reading_of(path, SheetPath::Tokenizer), reading_of(path, SheetPath::Expat))
        << "round " << round << "\n"
        << damaged;
  }
}

TEST(XlsxTokenizer, TheStreamsFaultsHandOverAndOurOwnAreNotSwallowed) {
  // A guard that trips and a fault of our own (here a reader that breaks its promise), met by
  // the tokenizer halfway through a part: the first goes to expat, which words it; the second is
  // a bug, which a debug build lets out and a release build hands over.
  const std::string sheet = sheet_xml(rows(1, 200));
  // Builds a reader that serves the sheet in pieces of at most 1000 bytes and calls the given
  // function, which throws, on the first call after more than half has gone out. By then the
  // tokenizer is well into the rows.
  const auto reading_that_throws = [&sheet](auto fault) -> detail::ReadBytes {
    return [&sheet, fault, at = std::size_t{0}](char* out, std::size_t n) mutable {
      if (at > sheet.size() / 2) fault();
      const std::size_t count = std::min({n, std::size_t{1000}, sheet.size() - at});
      std::memcpy(out, sheet.data() + at, count);
      at += count;
      return count;
    };
  };
  detail::Styles styles;
  detail::SheetData data;
  detail::SheetHandler handler(styles, false, data);
  EXPECT_FALSE(detail::tokenize_sheet(
      reading_that_throws([] { throw WorkbookError("圧縮データが壊れています"); }), handler));
  // A new store and handler, because the failed reading may have left the first pair partly
  // filled.
  detail::SheetData again;
  detail::SheetHandler second(styles, false, again);
  const auto ours = reading_that_throws([] { throw std::logic_error("a promise broken"); });
#ifdef NDEBUG
  EXPECT_FALSE(detail::tokenize_sheet(ours, second));
#else
  EXPECT_THROW(detail::tokenize_sheet(ours, second), std::logic_error);
#endif
  // The counterpart without a fault: the same sheet in pieces of the same size is read to its end,
  // so the refusals above come from the exceptions and not from the content.
  EXPECT_TRUE(tokenizer_takes(sheet, 1000));
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
