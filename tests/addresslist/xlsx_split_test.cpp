// A sheet read by two parsers at once (head and tail, joined at a row start) must read exactly as
// when one parser reads it whole: the same cells, or the same error. The split is forced on small
// sheets here, at many points of the part, and each reading is compared with the unsplit one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/workbook.h"
#include "xlsx_test_support.h"

namespace plexaro::addresslist::xlsx {
namespace {

using namespace xlsx::testing;

// Forces the sheet reader to split at a chosen fraction and checks that the outcome does not
// change. The forced fraction is state outside this object: the constructor sets it and the
// destructor clears it, so it holds for every reading made while a guard lives. reading_of
// flattens a sheet, or its error, into one string, and the tests compare such strings. The unsplit
// reading therefore has to be taken before a guard is created. The count of joined tails shows
// that two parsers really worked, since a fallback to one would give equal strings too.
class ForcedSplit {
 public:
  explicit ForcedSplit(double fraction) { detail::force_split_for_tests(fraction); }
  // Clears the setting instead of restoring an earlier one, so guards must not be nested: the
  // inner one would end the outer one's split.
  ~ForcedSplit() { detail::force_split_for_tests(std::nullopt); }
  // A copy's destructor would end the split while the original is still in scope.
  ForcedSplit(const ForcedSplit&) = delete;
  ForcedSplit& operator=(const ForcedSplit&) = delete;
};

// Everything the reader's face tells of sheet "S", or its error.
std::string reading_of(const std::string& path) {
  try {
    const Sheet s = Workbook::open(path).sheet("S");
    std::string out = std::to_string(s.row_count()) + "x" + std::to_string(s.column_count()) + "\n";
    for (std::size_t r = 0; r < s.row_count(); ++r) {
      out += std::to_string(s.row_width(r)) + ":";
      for (std::size_t c = 0; c < s.row_width(r); ++c) {
        const Cell& cell = s.cell(r, c);
        // Skipped cells still leave a trace: the row's width is printed above, and each printed
        // cell carries its column, so a shifted cell changes the text.
        if (cell.empty()) continue;
        // A number 4.5 in column 1 gives "1/", its kind, "//4.500000/F ", with nothing between the
        // slashes for the empty text. std::to_string prints six decimals, so numbers are compared
        // to that precision.
        for (const std::string& part :
             {std::to_string(c), std::to_string(static_cast<int>(cell.kind)),
              std::string(cell.text), std::to_string(cell.number)}) {
          out.append(part).append("/");
        }
        out.append(cell.boolean ? "T " : "F ");
      }
      out += "\n";
    }
    return out;
  } catch (const WorkbookError& e) {
    // The whole message takes part in the comparison, line numbers and cell names included. The
    // prefix keeps it apart from a reading, which starts with a digit.
    return std::string("error: ") + e.what();
  }
}

// One fixture-like row per line, so that line numbers in messages tell the parsers apart.
std::string rows(int first, int last, bool numbered = true, const std::string& tag = "row") {
  std::string out;
  // Row 4 holds shared string 1, the number 4.5 in style 1, the inline text x4 and the boolean 0.
  // The cells have no reference of their own, so their columns follow from their order; without
  // numbered, the same goes for the row.
  for (int k = first; k <= last; ++k) {
    const std::string n = std::to_string(k);
    const std::string at = numbered ? " r=\"" + n + "\"" : "";
    out += "<" + tag + at + "><c t=\"s\"><v>" + std::to_string(k % 3) + "</v></c><c s=\"1\"><v>" +
           n + ".5</v></c><c t=\"inlineStr\"><is><t>x" + n + "</t></is></c><c t=\"b\"><v>" +
           std::to_string(k % 2) + "</v></c></" + tag + ">\n";
  }
  return out;
}

struct Case {
  const char* name;
  std::string sheet;
};

// The order matters: other tests pick cases by index (0, 2, 7, 8 and 9 for known answers, 1 for
// random damage), so new cases belong at the end.
std::vector<Case> cases() {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string root = std::string("<worksheet xmlns=\"") + kMainNs + "\">";
  return {
      {"numbered rows", sheet_xml(rows(1, 60))},
      {"rows without numbers",
       sheet_xml(rows(1, 20) + rows(21, 40, false) + rows(41, 60) + rows(61, 70, false))},
      {"rows again out of order (the later cell wins)",
       sheet_xml(rows(1, 30) + rows(5, 12) + rows(31, 50) + rows(2, 3))},
      {"empty rows and cells",
       sheet_xml(rows(1, 20) + "<row r=\"30\"/>\n<row r=\"31\"><c r=\"B31\"/></row>\n" +
                 rows(40, 60))},
      {"prefixed root", head + "<x:worksheet xmlns:x=\"" + kMainNs + "\" xmlns=\"" + kMainNs +
                            "\"><sheetData>" + rows(1, 60) + "</sheetData></x:worksheet>"},
      {"prefixed rows", head + "<x:worksheet xmlns:x=\"" + kMainNs + "\"><x:sheetData>" +
                            rows(1, 60, true, "x:row") + "</x:sheetData></x:worksheet>"},
      {"row tags inside comments and CDATA",
       sheet_xml(rows(1, 20) + "<!-- <row r=\"90\"><c><v>1</v></c></row> -->\n" + rows(21, 40) +
                 "<row r=\"41\"><c t=\"str\"><v><![CDATA[<row r=\"91\">]]></v></c></row>\n" +
                 rows(42, 60))},
      {"a document in another encoding",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + root + "<sheetData>" + rows(1, 30) +
           "<row r=\"31\"><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>\n" + rows(32, 60) +
           "</sheetData></worksheet>"},
      {"broken XML near the end", sheet_xml(rows(1, 58) + "<row r=\"59\"><c><v>1</v></row>\n")},
      {"shared-string index out of range near the end",
       sheet_xml(rows(1, 58) + "<row r=\"59\"><c r=\"C59\" t=\"s\"><v>9</v></c></row>\n")},
      {"faults in both halves: the first one counts",
       sheet_xml(rows(1, 5) + "<row r=\"6\"><c r=\"B6\"><v>1,5</v></c></row>\n" + rows(7, 58) +
                 "<row r=\"59\"><c><v>1</v></row>\n")},
      {"an index out of range early, broken XML late",
       sheet_xml(rows(1, 5) + "<row r=\"6\"><c r=\"D6\" t=\"s\"><v>7</v></c></row>\n" +
                 rows(7, 58) + "<row r=\"59\"><c><v>1</v></row>\n")},
      {"a byte-order mark and CR LF line ends", "\xEF\xBB\xBF" + head + root + "<sheetData>\r\n" +
                                                    rows(1, 30) + "\r\n" + rows(31, 60) +
                                                    "</sheetData></worksheet>\r\n"},
      {"content after sheetData", head + root + "<sheetData>" + rows(1, 60) +
                                      "</sheetData><pageMargins left=\"0.7\"/></worksheet>"},
  };
}

// Strings 0, 1 and 2 are Spot, Wash and LED, and style 1 is the built-in date format 14. Every
// call overwrites the same file, so a case has to be read before the next one is written.
std::string write_case(const ScratchDir& dir, const Case& c) {
  const std::string path = dir.file("split.xlsx");
  write_zip(path,
            workbook_parts({{"S", c.sheet}},
                           shared_strings_xml("<si><t>Spot</t></si><si><t>Wash</t></si>"
                                              "<si><r><t>LED</t></r><rPh><t>x</t></rPh></si>"),
                           styles_xml({0, 14})));
  return path;
}

TEST(XlsxSplit, ReadsAsOneParserWouldAtEverySplitPoint) {
  ScratchDir dir;
  const std::uint64_t joined_before = detail::tails_joined();
  for (const Case& c : cases()) {
    const std::string path = write_case(dir, c);
    const std::string whole = reading_of(path);
    // 34 split points from 0 to 99 percent. Each round makes its own guard, which clears the
    // setting even when the assertion leaves the test early.
    for (int percent = 0; percent < 100; percent += 3) {
      const ForcedSplit split(percent / 100.0);
      ASSERT_EQ(reading_of(path), whole) << c.name << " split from " << percent << "%";
    }
  }
  // The cases above must have reached the joining of two halves, not only the fallbacks.
  EXPECT_GT(detail::tails_joined(), joined_before + 50);
}

TEST(XlsxSplit, KnownAnswersSurviveTheSplit) {
  // Spot checks against values rather than against the unsplit reading.
  ScratchDir dir;
  const std::vector<Case> all = cases();
  const ForcedSplit split(0.5);
  const std::string numbered = write_case(dir, all[0]);
  const std::uint64_t joined_before = detail::tails_joined();
  const Sheet s = Workbook::open(numbered).sheet("S");
  // Exactly one more join proves that this reading was put together from two halves. The counter
  // has to be taken just before, as it runs on across tests.
  EXPECT_EQ(detail::tails_joined(), joined_before + 1);
  ASSERT_EQ(s.row_count(), 60u);
  const char* const names[] = {"Spot", "Wash", "LED"};
  for (std::size_t r = 0; r < 60; ++r) {
    // Index r is row number r + 1, so the first row holds string 1, Wash.
    EXPECT_EQ(s.cell(r, 0).text, names[(r + 1) % 3]) << r;
    EXPECT_EQ(s.cell(r, 1).kind, CellKind::DateTime) << r;
    // Appended, since GCC 12 at -O3 warns falsely (-Wrestrict) on "x" + std::string.
    std::string inline_text = "x";
    inline_text += std::to_string(r + 1);
    EXPECT_EQ(s.cell(r, 2).text, inline_text) << r;
  }
  const std::string reordered = write_case(dir, all[2]);
  const Sheet again = Workbook::open(reordered).sheet("S");
  // The part has 60 row elements (30, 8, 20 and 2), but ten of them repeat earlier numbers, so 50
  // rows remain. Row 12 has string 12 % 3 = 0, Spot.
  EXPECT_EQ(again.row_count(), 50u);
  EXPECT_EQ(again.cell(2, 2).text, "x3");
  EXPECT_EQ(again.cell(11, 0).text, "Spot");

  const std::string latin1 = write_case(dir, all[7]);
  // The byte E9 is é in ISO-8859-1 and must come out as the UTF-8 pair C3 A9, in the tail as well.
  EXPECT_EQ(Workbook::open(latin1).sheet("S").cell(30, 0).text, "caf\xC3\xA9");

  const std::string broken = write_case(dir, all[8]);
  EXPECT_THAT(reading_of(broken), ::testing::HasSubstr("(60行目)"));
  const std::string out_of_range = write_case(dir, all[9]);
  EXPECT_THAT(reading_of(out_of_range),
              ::testing::HasSubstr("共有文字列の番号が範囲外です (セル C59)"));
}

TEST(XlsxSplit, FlippedBytesReadTheSameSplitOrNot) {
  // Random damage to the sheet part: wherever it lands, both readings agree.
  const std::string sheet = cases()[1].sheet;
  ScratchDir dir;
  std::mt19937 random(20240502);
  for (int round = 0; round < 300; ++round) {
    Case c{"flipped", sheet};
    for (int n = 1 + round % 3; n > 0; --n) {
      // The twelve replacements are mostly characters that XML markup is made of, so damage tends
      // to hit the structure. Index 11 is the line break; the terminating zero is out of reach.
      c.sheet[random() % c.sheet.size()] = "<>/\" =rcv0x\n"[random() % 12];
    }
    const std::string path = write_case(dir, c);
    const std::string whole = reading_of(path);
    // Fractions run from 0.00 to 0.89. The guard comes after the whole reading, which would
    // otherwise be split as well.
    const ForcedSplit split(static_cast<double>(random() % 90) / 100.0);
    ASSERT_EQ(reading_of(path), whole) << "round " << round << "\n" << c.sheet;
  }
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
