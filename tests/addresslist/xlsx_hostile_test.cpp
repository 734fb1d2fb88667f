// Hostile and broken workbooks: each fails fast with a WorkbookError that names the file and the
// part, and none of them crashes, hangs or exhausts memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "addresslist/xlsx/workbook.h"
#include "xlsx_test_support.h"

namespace plexaro::addresslist::xlsx {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using namespace xlsx::testing;

// Each test builds an xlsx package with something wrong in it, opens it through the public reader
// and compares the message with the expected text. Tests of damaged XML start from a healthy set
// of parts, replace one and zip the result; error_reading turns the WorkbookError into a string to
// match. declare_size works a level lower and edits headers of a zip already on disk, so it has to
// run after write_zip. Inflated claims must not hinder reading, and random damage must end in a
// reading or a WorkbookError.
constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";

// The error of opening `path` and reading its sheet "S".
std::string error_reading(const std::string& path) {
  // Only WorkbookError becomes text; another exception type escapes and fails the test. A reading
  // without error gives a text that matches none of the expected faults.
  try {
    Workbook::open(path).sheet("S");
  } catch (const WorkbookError& e) {
    return e.what();
  }
  return "(no error)";
}

// Stores the value least significant byte first, as zip headers do: 4096 (0x1000) becomes 00 10 00
// 00. at + 3 must lie inside the string.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Rewrites the uncompressed size that the zip's local and central headers declare for `part`.
void declare_size(const std::string& path, const std::string& part, std::uint32_t size) {
  std::string bytes = read_bytes(path);
  // This signature opens a central directory entry. In the entry, the uncompressed size is at
  // offset 24, the name length at 28, the local header's offset at 42 and the name at 46.
  const std::string central("PK\x01\x02", 4);
  for (std::size_t at = bytes.find(central); at != std::string::npos;
       at = bytes.find(central, at + 4)) {
    // char may be signed, so the bytes pass through unsigned char first; otherwise 0xFF would
    // widen to 0xFFFFFFFF and spoil the bits above it.
    const auto u16 = [&](std::size_t o) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[o])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[o + 1])) << 8;
    };
    const std::uint32_t name_length = u16(at + 28);
    if (bytes.compare(at + 46, name_length, part) != 0) continue;
    const std::uint32_t local = u16(at + 42) | u16(at + 44) << 16;
    // Both copies get the same value, so the headers agree with each other and disagree only with
    // the data.
    put_u32(bytes, at + 24, size);
    put_u32(bytes, local + 22, size);
    write_bytes(path, bytes);
    return;
  }
  throw std::runtime_error("part not in zip: " + part);
}

// The padding is white space inside sheetData, so the sheet stays well-formed with A1 = 1 as its
// one cell, however large it grows.
std::string blank_sheet(std::size_t blanks) {
  return sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + std::string(blanks, ' '));
}

TEST(XlsxHostile, ZipBombsAreRefusedByDeclaredSizeAndWhileInflating) {
  // The declared size is checked before inflating and again while inflating: a lie below the
  // true size and one past the cap are each caught.
  ScratchDir dir;
  const std::string honest = dir.file("bomb.xlsx");
  write_zip(honest, workbook_parts({{"S", blank_sheet(24u << 20)}}));  // ~1000:1
  EXPECT_THAT(error_reading(honest),
              AllOf(HasSubstr(honest), HasSubstr(kSheetPart), HasSubstr("圧縮率が異常")));

  // The true size is a little over 24 MiB, so the first two lies fall below it. 600 MiB would also
  // mean a ratio far above the honest bomb's, yet the size fault is the one to be reported.
  const struct {
    std::uint32_t declared;
    const char* fault;
  } lies[] = {
      {4096, "宣言と一致しません"},
      {3u << 20, "宣言と一致しません"},
      {600u << 20, "大きすぎます"},
  };
  for (const auto& lie : lies) {
    const std::string path = dir.file("lying.xlsx");
    write_zip(path, workbook_parts({{"S", blank_sheet(24u << 20)}}));
    declare_size(path, kSheetPart, lie.declared);
    EXPECT_THAT(error_reading(path),
                AllOf(HasSubstr(path), HasSubstr(kSheetPart), HasSubstr(lie.fault)))
        << lie.declared;
  }

  // The same kind of part, honest and modest, reads; broken early, it fails without waiting.
  for (std::size_t blanks : {std::size_t{1} << 20, std::size_t{3} << 20}) {
    const std::string fine = dir.file("fine.xlsx");
    write_zip(fine, workbook_parts({{"S", blank_sheet(blanks)}}));
    // A megabyte of blanks deflates about as well as 24 do, so a high ratio by itself must not be
    // enough to refuse a part.
    EXPECT_EQ(Workbook::open(fine).sheet("S").cell(0, 0).number, 1) << blanks;
    const std::string broken = dir.file("broken.xlsx");
    write_zip(broken,
              workbook_parts({{"S", "<worksheet><sheetData></row>" + std::string(blanks, ' ')}}));
    EXPECT_THAT(error_reading(broken), HasSubstr("XMLが壊れています")) << blanks;
  }
}

TEST(XlsxHostile, DocumentTypesAndEntitiesAreRefused) {
  // Each level repeats the one before ten times, so lol9 stands for 10,000 copies of lol, or
  // 30,000 characters, out of a few hundred bytes.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
      "<!ENTITY lol9 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">]>";
  ScratchDir dir;
  const struct {
    std::string part;
    std::string xml;
  } cases[] = {
      {kSheetPart,
       laughs + "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>"
                "</sheetData></worksheet>"},
      {"xl/sharedStrings.xml", laughs + "<sst><si><t>&lol9;</t></si></sst>"},
      {"xl/workbook.xml", "<!DOCTYPE workbook SYSTEM \"file:///etc/passwd\"><workbook/>"},
  };
  for (const auto& c : cases) {
    // The shared strings are needed here: without them workbook_parts writes no relationship to
    // sharedStrings.xml, and the hostile version put in below would have nothing pointing to it.
    Parts parts = workbook_parts({{"S", sheet_xml("")}}, shared_strings_xml("<si><t>x</t></si>"));
    parts[c.part] = c.xml;
    const std::string path = dir.file("doctype.xlsx");
    write_zip(path, parts);
    EXPECT_THAT(error_reading(path),
                AllOf(HasSubstr(path), HasSubstr(c.part), HasSubstr("DOCTYPE")))
        << c.part;
  }
}

TEST(XlsxHostile, BrokenPartsNameThePartAndTheFault) {
  // The first sheet is cut inside its root tag: the declaration line takes 56 characters, the tag
  // up to the quote 18 and the namespace 57, so 120 falls within the namespace. Index 7 is out of
  // range because the table holds one string. 4294967297 is 2^32 + 1 and would turn into row 1 if
  // cut to 32 bits. XFE is column 16385, one past the last, XFD.
  const struct {
    std::string part;
    std::string xml;
    std::string fault;
  } cases[] = {
      {kSheetPart, sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c>").substr(0, 120),
       "XMLが壊れています"},
      {kSheetPart,
       sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&undefined;</t></is></c></row>"),
       "XMLが壊れています"},
      {kSheetPart, sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") + "\x01garbage",
       "XMLが壊れています"},
      {kSheetPart, sheet_xml("<row r=\"1\"><c r=\"B1\" t=\"s\"><v>7</v></c></row>"),
       "共有文字列の番号が範囲外です (セル B1)"},
      {kSheetPart, sheet_xml("<row r=\"1\"><c r=\"C1\" t=\"s\"><v>-1</v></c></row>"),
       "共有文字列の番号が範囲外です (セル C1)"},
      {kSheetPart, sheet_xml("<row r=\"0\"><c><v>1</v></c></row>"), "行番号が不正です: 0"},
      {kSheetPart, sheet_xml("<row r=\"4294967297\"><c><v>1</v></c></row>"), "行番号が不正です"},
      {kSheetPart, sheet_xml("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"),
       "セル参照が不正です: A0"},
      {kSheetPart, sheet_xml("<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>"),
       "セル参照が不正です: ZZZZ1"},
      {kSheetPart, sheet_xml("<row r=\"11\"><c r=\"XFE11\"><v>1</v></c></row>"),
       "セル参照が不正です: XFE11"},
      {kSheetPart, sheet_xml("<row r=\"3\"><c r=\"a3\"><v>1</v></c></row>"),
       "セル参照が不正です: a3"},
      {kSheetPart, sheet_xml("<row r=\"2\"><c r=\"A2\"><v>1,5</v></c></row>"),
       "数値を読めません (セル A2)"},
      {kSheetPart, sheet_xml("<row r=\"2\"><c r=\"A2\" t=\"b\"><v>yes</v></c></row>"),
       "真偽値を読めません (セル A2)"},
      {"xl/sharedStrings.xml", "<sst><si><t>open</si></sst>", "XMLが壊れています"},
      {"xl/styles.xml", "<styleSheet><cellXfs>", "XMLが壊れています"},
      {"xl/workbook.xml", "not xml at all", "XMLが壊れています"},
      {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship", "XMLが壊れています"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    Parts parts = workbook_parts({{"S", sheet_xml("")}}, shared_strings_xml("<si><t>x</t></si>"),
                                 styles_xml({0}));
    parts[c.part] = c.xml;
    const std::string path = dir.file("broken.xlsx");
    write_zip(path, parts);
    EXPECT_THAT(error_reading(path),
                AllOf(HasSubstr(path), HasSubstr(c.part + ": "), HasSubstr(c.fault)))
        << c.part << " / " << c.fault;
  }
}

TEST(XlsxHostile, ClaimsOfTheWritersAreNotTrusted) {
  // A dimension of the whole sheet and a shared-string count of billions over tiny parts.
  ScratchDir dir;
  const std::string path = dir.file("claims.xlsx");
  // The claimed area is 1,048,576 by 16,384, about 17 billion cells, of which only the last corner
  // is filled. Storage has to follow what the parts hold, since sizing it by the claims would
  // exhaust memory.
  write_zip(path,
            workbook_parts(
                {{"S", sheet_xml("<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>",
                                 "<dimension ref=\"A1:XFD1048576\"/>")}},
                "<sst count=\"4000000000\" uniqueCount=\"4000000000\"><si><t>x</t></si></sst>"));
  const Sheet s = Workbook::open(path).sheet("S");
  EXPECT_EQ(s.row_count(), 1048576u);
  EXPECT_EQ(s.column_count(), 16384u);
  EXPECT_EQ(s.cell(1048575, 16383).number, 7);
  EXPECT_TRUE(s.cell(5, 5).empty());
}

TEST(XlsxHostile, FlippedBytesEitherReadOrFailWithAWorkbookError) {
  // Odd rounds flip bytes of the XML of one part before zipping, so that the flips reach our
  // parsers; even rounds flip bytes of the finished zip, so that they reach the container code.
  const Parts parts = workbook_parts(
      {{"S", sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
                       "s=\"1\"><v>45413</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>x</t></is></c>"
                       "<c t=\"b\"><v>1</v></c></row><row><c><v>2.5</v></c></row>")}},
      shared_strings_xml("<si><r><t>a</t></r><rPh><t>b</t></rPh></si>"), styles_xml({0, 14}));
  const char* mutated[] = {kSheetPart, "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml",
                           "xl/_rels/workbook.xml.rels"};
  ScratchDir dir;
  const std::string path = dir.file("flipped.xlsx");
  write_zip(path, parts);
  const std::string zipped = read_bytes(path);
  std::mt19937 random(20240501);
  int failures = 0, successes = 0;
  for (int round = 0; round < 400; ++round) {
    const auto flip = [&](std::string& bytes) {
      // One to three bytes, by round % 3. The new value is drawn before the position, because
      // since C++17 an assignment evaluates its right side first; it may equal the old byte and
      // change nothing.
      for (int n = 1 + round % 3; n > 0; --n) {
        bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
      }
    };
    if (round % 2 == 1) {
      Parts changed = parts;
      flip(changed[mutated[random() % std::size(mutated)]]);
      write_zip(path, changed);
    } else {
      std::string bytes = zipped;
      flip(bytes);
      write_bytes(path, bytes);
    }
    try {
      const Workbook wb = Workbook::open(path);
      // A flip in workbook.xml can rename the sheet, so the names come from the workbook and not
      // from a constant "S".
      for (const auto& name : wb.sheet_names()) {
        const Sheet s = wb.sheet(name);
        for (std::size_t r = 0; r < s.row_count(); ++r) {
          for (std::size_t c = 0; c < s.row_width(r); ++c) cell_text_form(s.cell(r, c));
        }
      }
      ++successes;
    } catch (const WorkbookError& e) {
      ++failures;
      EXPECT_THAT(e.what(), HasSubstr(path));
    }
  }
  // Both outcomes have to occur, or the damage was too strong or too weak to test anything.
  EXPECT_GT(failures, 0);
  EXPECT_GT(successes, 0);
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
