// A one-connection console stand-in on 127.0.0.1 for the connection and conversation tests.
// The session function runs on the server's own thread against the accepted connection; the
// test thread reads what arrived once the session is over.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plexaro::console::testing {

class Peer {
 public:
  struct Impl;
  explicit Peer(Impl& impl) : impl_(impl) {}

  // Sends at once (no Nagle delay), so that separate calls arrive as separate pieces. False
  // once the client has gone away.
  bool send(std::string_view bytes);
  // The next line without its CR LF; nullopt at the end of the stream.
  std::optional<std::string> read_line();
  // Reads until the client closes its side.
  void read_until_eof();
  // Ends the connection with a reset instead of an orderly close.
  void reset();
  void close();

 private:
  Impl& impl_;
};

class LoopbackServer {
 public:
  using Session = std::function<void(Peer&)>;
  explicit LoopbackServer(Session session);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Waits for the session to end and returns every byte the client sent.
  std::string received();
  // received() cut at CR LF; a trailing piece without CR LF is kept as the last line.
  std::vector<std::string> lines();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  void join();
};

// A console that greets, then answers each command line from the table (others get an empty
// answer) until the client closes.
LoopbackServer::Session answering_console(std::string greeting,
                                          std::map<std::string, std::string> replies);

}  // namespace plexaro::console::testing
