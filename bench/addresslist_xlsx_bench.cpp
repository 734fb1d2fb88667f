// The workbook reader against the floor beneath it: a column-mapped sheet of 100,000 fixture rows
// (6 columns, shared strings) read whole through the reader, versus only inflating the sheet and
// shared-strings parts and SAX-parsing them with empty handlers.
//
// Usage: bench_addresslist_xlsx [ROWS]                 generate, then time both in child processes
//        bench_addresslist_xlsx --generate ROWS FILE    only write the workbook
//        bench_addresslist_xlsx --mode reader|bare FILE one measurement (best of 5), one line
//        bench_addresslist_xlsx --mode reader-once FILE one read, for whole-process timing
//        bench_addresslist_xlsx --mode inflate-once FILE inflates the workbook's first sheet
//                                                     and its shared strings once and nothing
//                                                     else: the floor of a whole-process read
// Each measurement runs in a process of its own so that its peak memory is its own. The peak is
// given for one read in a fresh process (as the tool and the load run read a workbook) and for
// the five timed reads in one process, where the allocator keeps some freed memory between
// reads (glibc's per-thread arenas and its self-raising mmap threshold).
#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "addresslist/xlsx/workbook.h"

namespace xlsx = plexaro::addresslist::xlsx;

namespace {

constexpr const char* kSheet = "アドレス表";
constexpr int kRepeats = 5;

void generate(const std::string& path, int rows) {
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, kSheet);
  const char* header[] = {"器具名", "ID", "ユニバース", "アドレス", "位置", "メモ"};
  for (int c = 0; c < 6; ++c)
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), header[c], nullptr);
  const char* types[] = {"Spot (16ch)", "Wash (12ch)", "LED Bar (RGB, 8ch)", "Beam (20ch)",
                         "Par (4ch)"};
  const char* positions[] = {"FOH", "1st Bar", "2nd Bar", "SL Tower", "SR Tower", "床"};
  char name[64];
  for (int r = 1; r <= rows; ++r) {
    const auto row = static_cast<lxw_row_t>(r);
    std::snprintf(name, sizeof name, "%s %d", types[r % 5], r);
    worksheet_write_string(ws, row, 0, name, nullptr);
    worksheet_write_number(ws, row, 1, 1000 + r, nullptr);
    worksheet_write_number(ws, row, 2, 1 + r / 32, nullptr);
    worksheet_write_number(ws, row, 3, 1 + (r % 32) * 16, nullptr);
    worksheet_write_string(ws, row, 4, positions[r % 6], nullptr);
    if (r % 2 == 0) worksheet_write_string(ws, row, 5, "確認済み", nullptr);
  }
  if (workbook_close(book) != LXW_NO_ERROR) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Wall time, and CPU time of the whole process (the reader inflates large parts on a helper
// thread; CPU time shrugs off the other work of a busy machine better than wall time does).
double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Reads every cell through the reader's face, as the column-mapped reader does.
void run_reader(const std::string& path, int repeats) {
  double best = 1e9, best_wall = 1e9;
  std::size_t cells = 0;
  for (int i = 0; i < repeats; ++i) {
    const double start = cpu_seconds(), start_wall = wall_seconds();
    const xlsx::Workbook book = xlsx::Workbook::open(path);
    const xlsx::Sheet sheet = book.sheet(kSheet);
    std::size_t seen = 0, text_bytes = 0;
    double sum = 0;
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      for (std::size_t c = 0; c < sheet.column_count(); ++c) {
        const xlsx::Cell& cell = sheet.cell(r, c);
        if (cell.empty()) continue;
        ++seen;
        sum += cell.number;
        text_bytes += cell.text.size();
      }
    }
    best = std::min(best, cpu_seconds() - start);
    best_wall = std::min(best_wall, wall_seconds() - start_wall);
    cells = seen;
    if (sum < 0 || text_bytes == 0) std::puts("unexpected");
  }
  std::printf("reader %zu %.6f %.6f\n", cells, best, best_wall);
}

void XMLCALL no_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL no_end(void*, const XML_Char*) {}
void XMLCALL no_text(void*, const XML_Char*, int) {}

std::size_t inflate_and_parse(zip_t* archive, const char* part) {
  zip_file_t* file = zip_fopen(archive, part, 0);
  if (file == nullptr) {
    std::fprintf(stderr, "no part %s\n", part);
    std::exit(1);
  }
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, no_start, no_end);
  XML_SetCharacterDataHandler(parser, no_text);
  std::size_t total = 0;
  for (;;) {
    void* buffer = XML_GetBuffer(parser, 256 * 1024);
    const zip_int64_t got = zip_fread(file, buffer, 256 * 1024);
    if (got < 0 || XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
      std::fprintf(stderr, "parse failed in %s\n", part);
      std::exit(1);
    }
    total += static_cast<std::size_t>(got);
    if (got == 0) break;
  }
  XML_ParserFree(parser);
  zip_fclose(file);
  return total;
}

// Inflates `part` into a scratch buffer and drops it; 0 when the workbook lacks the part. The
// benchmark workbooks keep their one sheet at xl/worksheets/sheet1.xml.
std::size_t inflate_only(zip_t* archive, const char* part) {
  zip_file_t* file = zip_fopen(archive, part, 0);
  if (file == nullptr) return 0;
  static char buffer[256 * 1024];
  std::size_t total = 0;
  for (zip_int64_t got; (got = zip_fread(file, buffer, sizeof buffer)) > 0;) {
    total += static_cast<std::size_t>(got);
  }
  zip_fclose(file);
  return total;
}

void run_inflate_once(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) std::exit(1);
  const std::size_t sheet = inflate_only(archive, "xl/worksheets/sheet1.xml");
  const std::size_t strings = inflate_only(archive, "xl/sharedStrings.xml");
  zip_discard(archive);
  if (sheet == 0) std::exit(1);
  std::printf("inflated %zu %zu\n", sheet, strings);
}

void run_bare(const std::string& path) {
  double best = 1e9, best_wall = 1e9;
  std::size_t sheet_bytes = 0, strings_bytes = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const double start = cpu_seconds(), start_wall = wall_seconds();
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) std::exit(1);
    strings_bytes = inflate_and_parse(archive, "xl/sharedStrings.xml");
    sheet_bytes = inflate_and_parse(archive, "xl/worksheets/sheet1.xml");
    zip_discard(archive);
    best = std::min(best, cpu_seconds() - start);
    best_wall = std::min(best_wall, wall_seconds() - start_wall);
  }
  std::printf("bare %zu %zu %.6f %.6f\n", sheet_bytes, strings_bytes, best, best_wall);
}

// Runs `self` with the given arguments in a child process; returns its output and its peak
// memory in KiB. The parent itself stays small: a peak carries over fork and exec.
std::string run_child(const std::vector<std::string>& args, long& peak_kib) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fd[1], STDOUT_FILENO);
    close(pipe_fd[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(pipe_fd[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[1].c_str());
    std::exit(1);
  }
  peak_kib = usage.ru_maxrss;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--mode") == 0) {
    if (std::strcmp(argv[2], "reader") == 0) {
      run_reader(argv[3], kRepeats);
    } else if (std::strcmp(argv[2], "reader-once") == 0) {
      run_reader(argv[3], 1);
    } else if (std::strcmp(argv[2], "inflate-once") == 0) {
      run_inflate_once(argv[3]);
    } else {
      run_bare(argv[3]);
    }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
    generate(argv[3], std::atoi(argv[2]));
    return 0;
  }
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto dir =
      std::filesystem::temp_directory_path() / ("plexaro-xlsx-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "アドレス表.xlsx").string();
  long generate_kib = 0, reader_kib = 0, once_kib = 0, bare_kib = 0;
  run_child({"bench", "--generate", std::to_string(rows), path}, generate_kib);
  run_child({"bench", "--mode", "reader-once", path}, once_kib);
  const std::string reader = run_child({"bench", "--mode", "reader", path}, reader_kib);
  const std::string bare = run_child({"bench", "--mode", "bare", path}, bare_kib);
  std::size_t cells = 0, sheet_bytes = 0, strings_bytes = 0;
  double reader_s = 0, bare_s = 0, reader_wall = 0, bare_wall = 0;
  std::sscanf(reader.c_str(), "reader %zu %lf %lf", &cells, &reader_s, &reader_wall);
  std::sscanf(bare.c_str(), "bare %zu %zu %lf %lf", &sheet_bytes, &strings_bytes, &bare_s,
              &bare_wall);

  const double sheet_mib = static_cast<double>(sheet_bytes) / (1 << 20);
  const double n = static_cast<double>(cells);
  std::printf(
      "workbook: %d fixture rows, %zu cells, file %.1f MiB, sheet part %.1f MiB inflated, "
      "shared strings %.1f MiB inflated\n",
      rows, cells,
      static_cast<double>(std::filesystem::file_size(dir / "アドレス表.xlsx")) / (1 << 20),
      sheet_mib, static_cast<double>(strings_bytes) / (1 << 20));
  std::printf("%u hardware threads; best of %d                wall              CPU\n",
              std::thread::hardware_concurrency(), kRepeats);
  std::printf(
      "reader (open + whole sheet + every cell): %.3f s %5.2f Mc/s  %.3f s, peak %.1f MiB "
      "(one read %.1f MiB)\n",
      reader_wall, n / reader_wall / 1e6, reader_s, static_cast<double>(reader_kib) / 1024,
      static_cast<double>(once_kib) / 1024);
  std::printf(
      "bare inflate + expat, empty handlers:     %.3f s %5.2f Mc/s  %.3f s, peak %.1f MiB\n",
      bare_wall, n / bare_wall / 1e6, bare_s, static_cast<double>(bare_kib) / 1024);
  std::printf("reader / bare: %.2fx wall, %.2fx CPU (target <= 1.5x)\n", reader_wall / bare_wall,
              reader_s / bare_s);
  std::printf(
      "reader peak / inflated sheet part: %.2fx one read, %.2fx over %d reads (target < 2x)\n",
      static_cast<double>(once_kib) / 1024 / sheet_mib,
      static_cast<double>(reader_kib) / 1024 / sheet_mib, kRepeats);
  std::filesystem::remove_all(dir);
  return 0;
}
