// The paperwork's tables as an .xlsx workbook, written by libxlsxwriter into a temporary file
// beside the target.
#include <xlsxwriter.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "patch/report/patch_tables.h"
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
constexpr double kMinColumnWidth = 6;

// East Asian wide and full-width characters take two columns of a sheet's width unit.
int display_width(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The text as the cell stores it (valid UTF-8, within the cell limit), and its width.
std::string cell_text(std::string_view raw, double& width) {
  std::string valid = text::valid_utf8(raw);
  width = 0;
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < valid.size()) {
    const auto lead = static_cast<unsigned char>(valid[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = lead < 0x80   ? lead
                 : lead < 0xE0 ? lead & 0x1F
                 : lead < 0xF0 ? lead & 0x0F
                               : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(valid[at + k]) & 0x3F);
    }
    const std::size_t needs = c >= 0x10000 ? 2 : 1;
    if (units + needs > kMaxCellUnits - 1 && at + length < valid.size()) {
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

double number_width(std::int64_t n) { return static_cast<double>(std::to_string(n).size()); }

[[noreturn]] void fail(const std::filesystem::path& path, lxw_error error) {
  throw std::runtime_error("ファイルを書き込めません: " + platform::utf8_from_path(path) + ": " +
                           lxw_strerror(error));
}

struct WorkbookGuard {
  lxw_workbook* workbook;
  ~WorkbookGuard() {
    if (workbook != nullptr) lxw_workbook_free(workbook);
  }
};

void write_to(const std::filesystem::path& temp, const std::filesystem::path& target,
              const std::vector<Table>& tables) {
  for (const Table& table : tables) {
    if (table.rows.size() + 1 > LXW_ROW_MAX) {
      throw std::runtime_error(
          "シート「" + table.name + "」の行数 " + std::to_string(table.rows.size()) +
          " がExcelの上限を超えるため保存できません: " + platform::utf8_from_path(target));
    }
  }
  lxw_workbook_options options{};
  // Rows go out as they are written, so a rig of 100,000 fixtures is never held twice.
  options.constant_memory = LXW_TRUE;
  const std::string temp_name = platform::utf8_from_path(temp);
  WorkbookGuard guard{workbook_new_opt(temp_name.c_str(), &options)};
  if (guard.workbook == nullptr) fail(target, LXW_ERROR_MEMORY_MALLOC_FAILED);

  lxw_format* header = workbook_add_format(guard.workbook);
  format_set_bold(header);
  format_set_bottom(header, LXW_BORDER_THIN);
  format_set_bg_color(header, 0xE8E8EC);
  // "@": the cell stays text when edited, so "1.017" never turns into a number.
  lxw_format* text = workbook_add_format(guard.workbook);
  format_set_num_format(text, "@");

  for (const Table& table : tables) {
    lxw_worksheet* sheet = workbook_add_worksheet(guard.workbook, table.name.c_str());
    if (sheet == nullptr) fail(target, LXW_ERROR_SHEETNAME_ALREADY_USED);
    const auto columns = static_cast<lxw_col_t>(table.headers.size());
    std::vector<double> widths(table.headers.size(), kMinColumnWidth);
    const auto wider = [&](std::size_t col, double width) {
      widths[col] = std::max(widths[col], std::min(width + 2, kMaxColumnWidth));
    };
    for (lxw_col_t col = 0; col < columns; ++col) {
      double width = 0;
      const std::string name = cell_text(table.headers[col], width);
      wider(col, width);
      if (lxw_error e = worksheet_write_string(sheet, 0, col, name.c_str(), header)) {
        fail(target, e);
      }
    }
    lxw_row_t row_number = 1;
    for (const auto& row : table.rows) {
      for (lxw_col_t col = 0; col < columns && col < row.size(); ++col) {
        const TableCell& cell = row[col];
        lxw_error e = LXW_NO_ERROR;
        if (const auto* number = std::get_if<std::int64_t>(&cell)) {
          wider(col, number_width(*number));
          e = worksheet_write_number(sheet, row_number, col, static_cast<double>(*number), nullptr);
        } else if (const auto* value = std::get_if<std::string>(&cell)) {
          double width = 0;
          const std::string stored = cell_text(*value, width);
          wider(col, width);
          e = worksheet_write_string(sheet, row_number, col, stored.c_str(), text);
        }
        if (e != LXW_NO_ERROR) fail(target, e);
      }
      ++row_number;
    }
    for (lxw_col_t col = 0; col < columns; ++col) {
      worksheet_set_column(sheet, col, col, widths[col], nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    if (columns > 0) {
      worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(table.rows.size()), columns - 1);
    }
  }
  const lxw_error closed = workbook_close(guard.workbook);
  guard.workbook = nullptr;  // workbook_close has let go of it, whatever it returned
  if (closed != LXW_NO_ERROR) fail(target, closed);
}

}  // namespace

void write_patch_workbook(const std::filesystem::path& path, const std::vector<Table>& tables) {
  platform::write_file_atomically(
      path, [&](const std::filesystem::path& temp) { write_to(temp, path, tables); });
}

}  // namespace plexaro::patch
