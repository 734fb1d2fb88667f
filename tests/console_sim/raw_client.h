// A bare Telnet client for the simulator's own tests: plain socket calls, no line handling,
// so the tests see the bytes exactly as the simulator sent them. A reset reads as ECONNRESET on
// both platforms.
#pragma once

#include <asio.hpp>

#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace plexaro::console_sim_test {

class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(io_) {
    socket_.connect({asio::ip::address_v4::loopback(), port});
  }

  void send_line(const std::string& line) { asio::write(socket_, asio::buffer(line + "\r\n")); }

  // Receives until nothing has arrived for `quiet`, the peer closed, or the stream failed.
  // Every receive's bytes are kept as one piece, in arrival order.
  std::string read_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(200)) {
    pieces.clear();
    std::string all;
    for (;;) {
      char buffer[4096];
#ifdef _WIN32
      WSAPOLLFD p{socket_.native_handle(), POLLRDNORM, 0};
      if (WSAPoll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
      const int n = recv(socket_.native_handle(), buffer, sizeof buffer, 0);
      if (n < 0) {
        const int code = WSAGetLastError();
        error = code == WSAECONNRESET ? ECONNRESET : code;
        break;
      }
#else
      pollfd p{socket_.native_handle(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
      const ssize_t n = recv(socket_.native_handle(), buffer, sizeof buffer, 0);
      if (n < 0) {
        error = errno;
        break;
      }
#endif
      if (n == 0) {
        closed = true;
        break;
      }
      pieces.emplace_back(buffer, static_cast<std::size_t>(n));
      all += pieces.back();
    }
    return all;
  }

  // One command and its reply.
  std::string command(const std::string& line) {
    send_line(line);
    return read_quiet();
  }

  std::vector<std::string> pieces;
  bool closed = false;
  int error = 0;

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
};

// The reply's lines, cut at CR LF, LF CR (the console's own line end), LF or CR.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i] != text[i + 1] &&
          (text[i + 1] == '\r' || text[i + 1] == '\n'))
        ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace plexaro::console_sim_test

#include <memory>

namespace plexaro::console_sim_test {

// A client past the greeting and a successful login.
inline std::unique_ptr<RawClient> logged_in(std::uint16_t port) {
  auto client = std::make_unique<RawClient>(port);
  client->read_quiet();
  client->command("Login administrator admin");
  return client;
}

// Columns of a listing line, cut at every run of two or more blanks.
inline std::vector<std::string> columns_of(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t i = 0;
  while (i < line.size()) {
    auto end = line.find("  ", i);
    columns.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    if (end == std::string::npos) break;
    i = line.find_first_not_of(' ', end);
    if (i == std::string::npos) break;
  }
  return columns;
}

}  // namespace plexaro::console_sim_test
