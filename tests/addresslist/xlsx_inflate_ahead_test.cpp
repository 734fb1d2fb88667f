// The helper thread that inflates a part ahead of its reader: the bytes and the guard's error
// as the stream gives them, a reader that stops early, and whole workbooks read with
// ReadOptions::inflate_ahead as without it. These run under ThreadSanitizer too.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "addresslist/xlsx/internal.h"
#include "addresslist/xlsx/workbook.h"
#include "xlsx_test_support.h"

namespace plexaro::addresslist::xlsx {
namespace {

using namespace xlsx::testing;

// Fixture-like rows: a shared string, a number with a style, an inline text "x<row>", a boolean.
std::string rows(int first, int last) {
  std::string out;
  for (int k = first; k <= last; ++k) {
    const std::string n = std::to_string(k);
    out += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(k % 3) +
           "</v></c><c r=\"B" + n + "\" s=\"1\"><v>" + n + "</v></c><c r=\"C" + n +
           "\" t=\"inlineStr\"><is><t>x" + n + "</t></is></c><c r=\"D" + n + "\" t=\"b\"><v>" +
           std::to_string(k % 2) + "</v></c></row>\n";
  }
  return out;
}

// The bytes of the sheet part of `file` as `read` hands them over, asked for in steps of varied
// sizes, and the error that ends them, if any.
template <class Read>
std::pair<std::string, std::string> drained(Read read) {
  static constexpr std::size_t kSteps[] = {1, 4096, 65536, 300000, 7};
  std::string bytes;
  std::size_t at = 0;
  try {
    for (std::size_t k = 0;; ++k) {
      const std::size_t want = kSteps[k % std::size(kSteps)];
      bytes.resize(at + want);
      const std::size_t got = read(bytes.data() + at, want);
      at += got;
      if (got == 0) break;
    }
  } catch (const WorkbookError& e) {
    bytes.resize(at);
    return {bytes, e.what()};
  }
  bytes.resize(at);
  return {bytes, ""};
}

TEST(InflateAhead, HandsOverTheStreamsBytesAndItsError) {
  // A part of many chunks of the helper's ring; stored, with one byte changed, its check sum
  // fails only once every byte is out.
  std::string sheet = sheet_xml(rows(1, 30000));
  ScratchDir dir;
  for (const bool damaged : {false, true}) {
    const std::string file = dir.file("ahead.xlsx");
    write_zip(file, workbook_parts({{"S", sheet}}), damaged);
    if (damaged) {
      std::string zip = read_bytes(file);
      const std::size_t at = zip.find("x20000<");
      ASSERT_NE(at, std::string::npos);
      zip[at] = 'y';
      write_bytes(file, zip);
    }
    const auto book = detail::open_workbook(file);
    const std::string& part = book->sheets.at(0).part;
    detail::PartStream plain = book->archive.open_part(part);
    const auto expected = drained([&](char* out, std::size_t n) { return plain.read(out, n); });
    detail::PartStream stream = book->archive.open_part(part);
    detail::InflateAhead ahead(stream);
    const auto got = drained([&](char* out, std::size_t n) { return ahead.read(out, n); });
    EXPECT_EQ(got.second, expected.second);
    EXPECT_EQ(got.first.size(), expected.first.size());
    EXPECT_TRUE(got.first == expected.first) << damaged;
    EXPECT_EQ(expected.second.empty(), !damaged) << expected.second;
    if (!damaged) {
      EXPECT_EQ(expected.first, sheet);
    }
  }
  // A reader that stops early lets the helper go, however far ahead it is.
  const std::string file = dir.file("early.xlsx");
  write_zip(file, workbook_parts({{"S", sheet}}));
  const auto book = detail::open_workbook(file);
  for (const std::size_t taken : {0, 10, 600000}) {
    detail::PartStream stream = book->archive.open_part(book->sheets.at(0).part);
    detail::InflateAhead ahead(stream);
    std::string bytes(taken, '\0');
    std::size_t at = 0;
    while (at < taken) at += ahead.read(bytes.data() + at, taken - at);
    EXPECT_EQ(bytes, sheet.substr(0, taken));
  }
}

// Every sheet of `file` as read with `options`: each row's cells, or the error.
std::string reading_of(const std::string& file, const ReadOptions& options) {
  try {
    const Workbook book = Workbook::open(file, options);
    std::string out;
    for (const std::string& name : book.sheet_names()) {
      const Sheet sheet = book.sheet(name);
      out += name + ":" + std::to_string(sheet.row_count()) + "x" +
             std::to_string(sheet.column_count()) + "\n";
      for (std::size_t r = 0; r < sheet.row_count(); ++r) {
        for (const Cell& cell : sheet.row(r)) {
          out += std::to_string(static_cast<int>(cell.kind)) + "/" + cell_text_form(cell) + " ";
        }
        out += "\n";
      }
    }
    return out;
  } catch (const WorkbookError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(InflateAhead, WorkbooksReadAsWithoutIt) {
  // Parts of many chunks of the helper's ring, so that it wraps and waits for the reader; parts
  // that the tokenizer gives up on far into them, with the helper ahead, and that expat reads
  // again; faults the helper meets and faults the handler meets.
  std::string items;
  for (int k = 0; k < 3000; ++k) items += "<si><t>共有 " + std::to_string(k) + "</t></si>";
  const std::string shared = shared_strings_xml(items);
  const struct {
    const char* name;
    std::vector<SheetSpec> sheets;
    bool stored;  // uncompressed, so that one byte can be damaged
    const char* damage;
  } cases[] = {
      {"two large sheets",
       {{"S", sheet_xml(rows(1, 4000))}, {"T", sheet_xml(rows(5, 3000))}},
       false,
       nullptr},
      {"handed over late",
       {{"S", sheet_xml(rows(1, 4000) + "<!-- x -->" + rows(4001, 4010))}},
       false,
       nullptr},
      {"a row number out of range late",
       {{"S", sheet_xml(rows(1, 4000) + "<row r=\"0\"><c><v>1</v></c></row>")}},
       false,
       nullptr},
      {"a check sum that fails at the end", {{"S", sheet_xml(rows(1, 4000))}}, true, "x3900<"},
      {"an empty sheet", {{"S", sheet_xml("")}}, false, nullptr},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    const std::string file = dir.file("book.xlsx");
    write_zip(file, workbook_parts(c.sheets, shared), c.stored);
    if (c.damage != nullptr) {
      std::string zip = read_bytes(file);
      const std::size_t at = zip.find(c.damage);
      ASSERT_NE(at, std::string::npos) << c.name;
      zip[at] = 'y';
      write_bytes(file, zip);
    }
    const std::string alone = reading_of(file, {});
    EXPECT_EQ(reading_of(file, {.inflate_ahead = true}), alone) << c.name;
    EXPECT_EQ(alone.starts_with("error: "), std::string(c.name).starts_with("a ")) << c.name;
  }
}

}  // namespace
}  // namespace plexaro::addresslist::xlsx
