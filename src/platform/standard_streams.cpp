#include <cstdio>
#include <iostream>

#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <mutex>
#include <streambuf>
#include <string>

#include "platform/windows_api.h"
#endif

namespace plexaro::platform {

#ifdef _WIN32

namespace {

// The number of leading bytes of `bytes` that end on a whole UTF-8 sequence; a sequence cut by
// the end of a write waits for the rest, so that a character is never split in two. A byte
// that cannot start or continue a sequence counts as whole (the conversion shows it as U+FFFD).
std::size_t whole_utf8_prefix(const std::string& bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

// A stream buffer that hands every write to the console as UTF-16 at once, so that the order of
// std::cout and std::cerr lines stays the order in which they were written.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    write(&byte, 1);
    return c;
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    write(data, static_cast<std::size_t>(count));
    return count;
  }

 private:
  void write(const char* data, std::size_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.append(data, count);
    const std::size_t whole = whole_utf8_prefix(pending_);
    if (whole == 0) return;
    const std::wstring wide = wide_from_utf8(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    const wchar_t* next = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, next, left, &written, nullptr) || written == 0) return;
      next += written;
      left -= written;
    }
  }

  HANDLE console_;
  std::mutex mutex_;
  std::string pending_;
};

// The console behind a standard handle, or null when it is a file, a pipe or nothing.
HANDLE console_of(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
    return nullptr;
  return handle;
}

}  // namespace

void use_binary_standard_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void write_console_streams_as_unicode() {
  // They live as long as the process: the streams may be written to until its last moment.
  if (HANDLE out = console_of(STD_OUTPUT_HANDLE)) {
    std::cout.flush();
    std::cout.rdbuf(new ConsoleBuffer(out));
  }
  if (HANDLE err = console_of(STD_ERROR_HANDLE)) {
    std::cerr.flush();
    std::clog.flush();
    auto* buffer = new ConsoleBuffer(err);
    std::cerr.rdbuf(buffer);
    std::clog.rdbuf(buffer);
  }
}

#else

void use_binary_standard_streams() {}

void write_console_streams_as_unicode() {}

#endif

}  // namespace plexaro::platform
