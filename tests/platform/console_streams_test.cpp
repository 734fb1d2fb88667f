// Windows only: text written to a console window arrives as the characters written, whatever
// the console's code page (932 here, as on a Japanese PC), and a pipe gets the UTF-8 bytes.
// The console is a screen buffer of this test's own, read back cell by cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_api.h"

namespace plexaro::platform {
namespace {

constexpr SHORT kColumns = 200;
constexpr SHORT kRows = 200;

// The screen buffer's rows as text, trailing blanks dropped, up to the last written row. A
// character that fills two cells (every full-width one in code page 932) is read once.
std::vector<std::wstring> rows_of(HANDLE buffer) {
  std::vector<std::wstring> rows;
  for (SHORT y = 0; y < kRows; ++y) {
    std::vector<CHAR_INFO> cells(kColumns);
    SMALL_RECT region{0, y, kColumns - 1, y};
    if (!ReadConsoleOutputW(buffer, cells.data(), {kColumns, 1}, {0, 0}, &region)) break;
    std::wstring row;
    for (const CHAR_INFO& cell : cells) {
      if (cell.Attributes & COMMON_LVB_TRAILING_BYTE) continue;
      row.push_back(cell.Char.UnicodeChar);
    }
    row.erase(row.find_last_not_of(L' ') + 1);
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::wstring> lines_of(const std::string& utf8) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t end = utf8.find('\n', start);
    const std::string line = utf8.substr(start, end - start);
    std::wstring wide = wide_from_utf8(line);
    wide.erase(wide.find_last_not_of(L' ') + 1);
    lines.push_back(wide);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class ConsoleStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetConsoleWindow() == nullptr && !AllocConsole()) {
      DWORD mode = 0;
      if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        if (std::getenv("PLEXARO_REQUIRE_CONSOLE") != nullptr) FAIL() << "no console";
        GTEST_SKIP() << "no console";
      }
    }
    old_output_cp_ = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(932));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    buffer_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer_, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetConsoleScreenBufferSize(buffer_, {kColumns, kRows}));
  }
  void TearDown() override {
    if (buffer_ != INVALID_HANDLE_VALUE) CloseHandle(buffer_);
    if (old_output_cp_ != 0) SetConsoleOutputCP(old_output_cp_);
  }

  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  UINT old_output_cp_ = 0;
};

// Characters cut across writes, as a stream writes them piece by piece, arrive whole.
TEST_F(ConsoleStreamsTest, StreamTextArrivesAsWrittenWithCutCharacters) {
  std::streambuf* old_out = std::cout.rdbuf();
  std::streambuf* old_err = std::cerr.rdbuf();
  HANDLE old_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE old_error = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, buffer_);
  SetStdHandle(STD_ERROR_HANDLE, buffer_);
  write_console_streams_as_unicode();
  const std::string text = "機材タイプ: ムービングスポット 16ch";
  std::cout << text.substr(0, 1) << text.substr(1, 4) << text.substr(5) << '\n';
  std::cerr << "エラー: ✅ ⏳ 😀 \xE3\x83"
            << "\x91\n";
  std::cout.flush();
  SetStdHandle(STD_OUTPUT_HANDLE, old_handle);
  SetStdHandle(STD_ERROR_HANDLE, old_error);
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  std::clog.rdbuf(old_err);
  EXPECT_EQ(rows_of(buffer_), (std::vector<std::wstring>{L"機材タイプ: ムービングスポット 16ch",
                                                         L"エラー: ✅ ⏳ 😀 パ"}));
}

// plexaro-tool with its standard output on the console shows the same lines that it writes as
// UTF-8 bytes into a pipe.
TEST_F(ConsoleStreamsTest, ToolShowsOnTheConsoleWhatItWritesToAPipe) {
  const std::wstring command = L"\"" + wide_from_utf8(PLEXARO_TOOL_PATH) + L"\" read --help";
  auto run = [&](HANDLE output) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = output;
    start.hStdError = output;
    PROCESS_INFORMATION process{};
    std::wstring line = command;
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &start, &process));
    return process;
  };

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION piped = run(write_end);
  CloseHandle(write_end);
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0)
    bytes.append(chunk, got);
  CloseHandle(read_end);
  WaitForSingleObject(piped.hProcess, INFINITE);
  CloseHandle(piped.hProcess);
  CloseHandle(piped.hThread);
  ASSERT_NE(bytes.find("\xE6\x9D\xA1\xE4\xBB\xB6"), std::string::npos)  // 条件: Japanese text
      << "read --help has no Japanese text to show";

  PROCESS_INFORMATION shown = run(buffer_);
  WaitForSingleObject(shown.hProcess, INFINITE);
  CloseHandle(shown.hProcess);
  CloseHandle(shown.hThread);
  EXPECT_EQ(rows_of(buffer_), lines_of(bytes));
}

}  // namespace
}  // namespace plexaro::platform
