// Times both address-list readers on generated workbooks of 1,000, 10,000 and 100,000 fixtures.
// Usage: bench_addresslist_readers [FIXTURES...]   (one size per run gives an exact peak memory)
//        bench_addresslist_readers --write simple|tamsa FIXTURES FILE   only write that workbook
//        (sheet "Patch" with columns Fixture, ID, Universe, Address, Position; or the
//        universe-block sheet), for whole-process comparisons such as bench/xlsx_vs_openpyxl.sh
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "addresslist/address_list.h"

namespace al = plexaro::addresslist;

namespace {

constexpr int kBlocks = 100;          // universes side by side, columns 1 to 200
// With its header row, a group takes 51 sheet rows, and write_tamsa divides by kFixturesPerType +
// 1 for that reason.
constexpr int kFixturesPerType = 50;  // a channel header row every 50 fixtures

// The figure is a high-water mark and never falls, so a later, smaller run still shows an earlier,
// larger peak. The two getrusage branches differ because macOS gives ru_maxrss in bytes. Other
// platforms print -1.
double peak_mib() {
#if defined(__unix__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
#elif defined(__APPLE__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / (1024.0 * 1024.0);
#else
  return -1;
#endif
}

lxw_workbook* new_workbook(const std::string& path) {
  lxw_workbook_options options{};
  // Each finished row is flushed to disk instead of being held, which keeps generation from
  // dominating the peak memory. In return, rows have to be written in ascending order, because a
  // flushed row can't be reopened.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  if (wb == nullptr) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  return wb;
}

void close_workbook(lxw_workbook* wb) {
  // Closing is what assembles the file, so errors such as a full disk surface here. It also frees
  // wb and its worksheets, so neither may be used afterwards.
  if (workbook_close(wb) != LXW_NO_ERROR) {
    std::fprintf(stderr, "cannot write a workbook\n");
    std::exit(1);
  }
}

// Header row 0; one fixture per row: name, ID, universe, address, position. Returns the cells.
std::size_t write_simple(const std::string& path, int fixtures) {
  lxw_workbook* wb = new_workbook(path);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Patch");
  const char* headers[] = {"Fixture", "ID", "Universe", "Address", "Position"};
  for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, headers[c], nullptr);
  for (int i = 0; i < fixtures; ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    const std::string name = "Spot " + std::to_string(i % 7) + " (16ch) " + std::to_string(i + 1);
    worksheet_write_string(ws, row, 0, name.c_str(), nullptr);
    worksheet_write_number(ws, row, 1, i + 1, nullptr);
    // Thirty-two fixtures of 16 channels fill a universe of 512: i = 31 gets universe 1, address
    // 497, and i = 32 gets universe 2, address 1.
    worksheet_write_number(ws, row, 2, i / 32 + 1, nullptr);
    worksheet_write_number(ws, row, 3, (i % 32) * 16 + 1, nullptr);
    worksheet_write_string(ws, row, 4, i % 2 ? "FOH" : "Stage", nullptr);
  }
  close_workbook(wb);
  // Five cells in each fixture row plus five headers, so 1,000 fixtures give 5,005.
  return static_cast<std::size_t>(fixtures + 1) * 5;
}

// kBlocks blocks side by side, each walked down through its channel headers and data rows.
std::size_t write_tamsa(const std::string& path, int fixtures) {
  lxw_workbook* wb = new_workbook(path);
  // The name comes from the library's own constant, since main passes the reader no sheet name.
  lxw_worksheet* ws = workbook_add_worksheet(wb, al::kTamsaSheetName);
  std::size_t cells = 0;
  for (int b = 0; b < kBlocks; ++b) {
    const auto col = static_cast<lxw_col_t>(2 * b);
    worksheet_write_string(ws, 6, col, b % 2 ? "FOH" : "Stage", nullptr);
    worksheet_write_string(ws, 7, col, "ID", nullptr);
    worksheet_write_string(ws, 7, col + 1, "Addr", nullptr);
    cells += 3;
  }
  for (int b = 0; b < kBlocks; ++b) {
    const auto col = static_cast<lxw_col_t>(2 * b);
    worksheet_write_number(ws, 8, col, b + 1, nullptr);
    worksheet_write_string(ws, 8, col + 1, "univ:", nullptr);
    cells += 2;
  }
  // Rounds up so that no fixture is lost: 1,000 fixtures give 10 per block, 1,050 give 11.
  const int per_block = (fixtures + kBlocks - 1) / kBlocks;
  // Adds one header row for each started group of 50, so 10 fixtures need 11 rows and 100 need
  // 102.
  const int rows_per_block = per_block + (per_block + kFixturesPerType - 1) / kFixturesPerType;
  // Rows run in the outer loop and blocks in the inner one because of constant_memory. Finishing
  // one block before starting the next would go back to rows already flushed.
  for (int r = 0; r < rows_per_block; ++r) {
    const auto row = static_cast<lxw_row_t>(9 + r);
    const int group = r / (kFixturesPerType + 1);
    const int in_group = r % (kFixturesPerType + 1);
    for (int b = 0; b < kBlocks; ++b) {
      // On a header row this is the index just before the group's first fixture: r = 0 gives -1, r
      // = 51 gives 49, and r = 52 gives 50, the first fixture of group 1.
      const int fixture = group * kFixturesPerType + in_group - 1;  // within the block
      // Leaves the last blocks short when the count doesn't divide evenly. With 1,050 fixtures at
      // 11 per block, block 95 starts at index 1,045 and holds only five.
      if (fixture >= per_block || b * per_block + fixture >= fixtures) continue;
      const auto col = static_cast<lxw_col_t>(2 * b);
      if (in_group == 0) {
        const std::string type = "Type " + std::to_string(group % 9);
        worksheet_write_string(ws, row, col, type.c_str(), nullptr);
        worksheet_write_string(ws, row, col + 1, "16ch", nullptr);
      } else {
        // IDs run down one block and on into the next, so they stay unique: at 10 per block, block
        // 1 starts with ID 11.
        worksheet_write_number(ws, row, col, b * per_block + fixture + 1, nullptr);
        worksheet_write_number(ws, row, col + 1, (fixture % 32) * 16 + 1, nullptr);
      }
      cells += 2;
    }
  }
  close_workbook(wb);
  return cells;
}

// Makes a single timed call without a warm-up. The clock stops before peak_mib runs, so the peak
// includes the read but the time excludes the query.
void report(const char* reader, int fixtures, std::size_t cells,
            const std::function<std::size_t()>& read) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t records = read();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%-26s %8d fixtures %9zu records %10zu cells %8.3f s %12.0f cells/s  peak %7.1f MiB\n",
      reader, fixtures, records, cells, seconds, static_cast<double>(cells) / seconds, peak_mib());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--write") {
    const std::string kind = argv[2];
    // An unknown kind exits with 2 before any file is created.
    if (kind != "simple" && kind != "tamsa") return 2;
    (kind == "simple" ? write_simple : write_tamsa)(argv[4], std::atoi(argv[3]));
    return 0;
  }
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  const auto dir = std::filesystem::temp_directory_path() / "plexaro-addresslist-bench";
  std::filesystem::create_directories(dir);
  struct Book {
    int fixtures;
    std::string simple, tamsa;
    std::size_t simple_cells, tamsa_cells;
  };
  std::vector<Book> books;
  // Every workbook is generated before the first read, so writing never falls inside a timed
  // stretch, but the largest generation counts towards every reported peak.
  for (const int n : sizes) {
    Book b{n, (dir / ("simple-" + std::to_string(n) + ".xlsx")).string(),
           (dir / ("tamsa-" + std::to_string(n) + ".xlsx")).string(), 0, 0};
    b.simple_cells = write_simple(b.simple, n);
    b.tamsa_cells = write_tamsa(b.tamsa, n);
    books.push_back(b);
  }
  std::printf("peak memory is the process's peak so far (generation included)\n");
  for (const Book& b : books) {
    report("read_address_list_simple", b.fixtures, b.simple_cells, [&] {
      // The header row index 0 and these titles have to match what write_simple puts in the sheet.
      return al::read_address_list_simple(b.simple, "Patch", 0,
                                          {"Fixture", "ID", "Universe", "Address", "Position"})
          .size();
    });
    report("read_address_list_tamsa", b.fixtures, b.tamsa_cells,
           [&] { return al::read_address_list_tamsa(b.tamsa).records.size(); });
  }
  std::filesystem::remove_all(dir);
  return 0;
}
