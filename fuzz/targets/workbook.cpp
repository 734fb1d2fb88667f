// The workbook reader on hostile files, then both address-list readers on the same file.
//
// An input that starts with "PK" is taken as the file itself. Any other input is a list of parts
// that the target packs into a zip first, so the fuzzer works on the XML rather than on
// checksums:
//   ==> xl/workbook.xml
//   <workbook ...>...
//   ==> xl/worksheets/sheet1.xml
//   ...
// Every failure must be a WorkbookError; every sheet that opens must keep its own promises about
// rows, widths and cells.
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "addresslist/address_list.h"
#include "addresslist/xlsx/workbook.h"
#include "fuzz_support.h"

namespace {

namespace xlsx = plexaro::addresslist::xlsx;
namespace addresslist = plexaro::addresslist;

// The path is made once per process and then reused, so successive inputs overwrite one file
// instead of leaving a trail of them.
const std::string& scratch_path() {
  static const std::string path = [] {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            ("plexaro-fuzz-workbook-" + std::to_string(stamp) + "-" + std::to_string(counter++) +
             ".xlsx"))
        .string();
  }();
  return path;
}

// The content is a view into the fuzzer's input, which must therefore outlive the parts and the
// zip written from them.
struct Part {
  std::string name;
  std::string_view content;
};

// Text before the first marker is dropped. For "==> a\nX\n==> b\nY" the first name ends at 5 and
// the next marker's newline is at 7, so part "a" holds "X" and the scan resumes at 8 with part
// "b".
std::vector<Part> split_parts(std::string_view input) {
  constexpr std::string_view marker = "==> ";
  std::vector<Part> parts;
  // Searching backwards from position 0 can match only at the very start, which has no newline
  // before it. Elsewhere the match begins at that newline, so the position moves on by one to
  // stand on the marker itself.
  std::size_t pos = input.rfind(marker, 0) == 0 ? 0 : input.find("\n==> ");
  if (pos != 0 && pos != std::string_view::npos) ++pos;
  while (pos != std::string_view::npos && parts.size() < 64) {
    const std::size_t name_begin = pos + marker.size();
    const std::size_t name_end = input.find('\n', name_begin);
    // A marker line that never ends has no content to offer, so it closes the list.
    if (name_end == std::string_view::npos) break;
    const std::size_t next = input.find("\n==> ", name_end);
    const std::size_t content_end = next == std::string_view::npos ? input.size() : next;
    parts.push_back({std::string(input.substr(name_begin, name_end - name_begin)),
                     input.substr(name_end + 1, content_end - name_end - 1)});
    pos = next == std::string_view::npos ? next : next + 1;
  }
  return parts;
}

// Writes the parts as a stored (uncompressed) zip. False when libzip refuses a name.
bool write_zip(const std::string& path, const std::vector<Part>& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  bool added = false;
  for (const auto& part : parts) {
    // The final 0 leaves the buffer with the caller. libzip reads it only when the archive is
    // closed, so the parts must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
    if (source == nullptr) continue;
    // With the overwrite flag, a repeated name replaces the earlier entry instead of failing.
    const zip_int64_t index =
        zip_file_add(archive, part.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A successful add hands the source to the archive; after a failed one it still belongs to
      // this function and has to be freed.
      zip_source_free(source);
      continue;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    added = true;
  }
  // An archive without entries is dropped unwritten, and the caller skips the input.
  if (!added) {
    zip_discard(archive);
    return false;
  }
  return zip_close(archive) == 0;
}

void check_sheet(const xlsx::Sheet& sheet, const std::string& name) {
  const std::size_t rows = sheet.row_count();
  const std::size_t columns = sheet.column_count();
  PLEXARO_FUZZ_CHECK(rows <= xlsx::kMaxRows && columns <= xlsx::kMaxColumns, name);
  std::size_t widest = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t width = sheet.row_width(r);
    widest = std::max(widest, width);
    if (width == 0) continue;
    // A row's width is one past its last filled cell: the cell at width - 1 must hold something,
    // and the one at width must read as empty rather than fail.
    PLEXARO_FUZZ_CHECK(!sheet.cell(r, width - 1).empty(), name);
    PLEXARO_FUZZ_CHECK(sheet.cell(r, width).empty(), name);
    const std::vector<xlsx::Cell> cells = sheet.row(r);
    PLEXARO_FUZZ_CHECK(cells.size() == width, name);
    for (std::size_t c = 0; c < width; ++c) {
      const xlsx::Cell& cell = sheet.cell(r, c);
      PLEXARO_FUZZ_CHECK(cells[c].kind == cell.kind && cells[c].text == cell.text, name);
      const std::string shown = xlsx::cell_text_form(cell);
      PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(shown), plexaro::fuzz::shown(shown));
      // Texts and error values must show exactly as stored; the other kinds are only required to
      // give valid UTF-8.
      if (cell.kind == xlsx::CellKind::Text || cell.kind == xlsx::CellKind::Error) {
        PLEXARO_FUZZ_CHECK(shown == cell.text, name);
      }
      (void)addresslist::read_whole_number(cell);
    }
  }
  // The column count has to be the width of the widest row actually stored, so a sheet may not
  // claim columns that no row reaches.
  PLEXARO_FUZZ_CHECK(widest == columns, name);
  // Asking for the row just past the end must give an empty answer, not an error.
  PLEXARO_FUZZ_CHECK(sheet.row_width(rows) == 0 && sheet.cell(rows, 0).empty(), name);
  PLEXARO_FUZZ_CHECK(sheet.row(rows).empty(), name);
  if (rows > 0) {
    // Rows at the end that hold nothing must not be counted, so the last counted row needs at
    // least one filled cell.
    bool last_row_holds = false;
    for (std::size_t c = 0; c < sheet.row_width(rows - 1); ++c) {
      last_row_holds = last_row_holds || !sheet.cell(rows - 1, c).empty();
    }
    PLEXARO_FUZZ_CHECK(last_row_holds, name);
  }
}

// The two layouts' readers, each of which reopens the file; only their documented error counts.
void read_layouts(const std::string& path, const std::string& sheet_name) {
  try {
    const auto result = addresslist::read_address_list_tamsa(path, sheet_name);
    (void)result;
  } catch (const xlsx::WorkbookError&) {
  }
  // A separate try block, so that a sheet refused by the first layout still reaches the second.
  try {
    const auto preview = addresslist::read_preview(path, sheet_name, 8);
    for (const auto& row : preview) {
      PLEXARO_FUZZ_CHECK(row.size() == preview.front().size(), sheet_name);
    }
    const auto labels = addresslist::read_column_labels(path, sheet_name, 0);
    addresslist::ColumnMapping mapping;
    // Labels are handed out in column order: a sheet with two labels sets only the fixture name
    // and ID, and the other keys stay nullopt.
    std::optional<std::string>* keys[] = {&mapping.fixture_name, &mapping.fixture_id,
                                          &mapping.universe, &mapping.address, &mapping.position};
    for (std::size_t i = 0; i < labels.size() && i < 5; ++i) *keys[i] = labels[i];
    const auto records = addresslist::read_address_list_simple(path, sheet_name, 0, mapping);
    (void)records;
  } catch (const xlsx::WorkbookError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string& path = scratch_path();
  if (input.substr(0, 2) == "PK") {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the workbook is opened.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<std::streamsize>(size));
  } else {
    const auto parts = split_parts(input);
    if (parts.empty() || !write_zip(path, parts)) return 0;
  }

  try {
    const xlsx::Workbook book = xlsx::Workbook::open(path);
    for (const auto& name : book.sheet_names()) {
      PLEXARO_FUZZ_CHECK(book.has_sheet(name), name);
      // Caught per sheet, so one unreadable sheet does not keep the rest from being checked. Other
      // exception types are not caught and end the run as a finding.
      try {
        check_sheet(book.sheet(name), name);
      } catch (const xlsx::WorkbookError&) {
      }
    }
    if (!book.sheet_names().empty()) read_layouts(path, book.sheet_names().front());
  } catch (const xlsx::WorkbookError&) {
  }
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, so cleanup cannot look like
  // a finding.
  std::filesystem::remove(path, ignored);
  return 0;
}
