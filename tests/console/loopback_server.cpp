/*
 * Runs a scripted console on a loopback port for a single connection. The constructor opens the
 * port and starts a thread, which accepts the client and hands a Peer to the session function.
 * Bytes the client sends go both to a private line buffer for the session and to a mutex-guarded
 * log for the test. received() and lines() join the thread before reading that log, so the test
 * must let the session end first, usually by closing its own connection.
 */
#include "loopback_server.h"

#include <asio.hpp>

namespace plexaro::console::testing {

struct Peer::Impl {
  asio::ip::tcp::socket socket;
  std::string pending;    // read but not yet handed out as a line
  std::string* received;  // every byte read, guarded by the server's mutex
  std::mutex* mutex;
  // Stays set after the first read error or end of stream, so later reads return at once instead
  // of touching the socket again.
  bool eof = false;

  bool read_more() {
    if (eof) return false;
    std::array<char, 4096> buffer{};
    std::error_code ec;
    // Blocks until some bytes arrive. The mutex is taken only afterwards, for the append, so a
    // quiet client does not hold the lock.
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    if (ec) {
      eof = true;
      return false;
    }
    pending.append(buffer.data(), n);
    std::lock_guard lock(*mutex);
    received->append(buffer.data(), n);
    return true;
  }
};

bool Peer::send(std::string_view bytes) {
  std::error_code ec;
  asio::write(impl_.socket, asio::buffer(bytes.data(), bytes.size()), ec);
  return !ec;
}

std::optional<std::string> Peer::read_line() {
  for (;;) {
    // Searches the whole buffer again after each read, so a CR and LF that arrive in separate
    // reads are still recognised as one line end.
    const auto end = impl_.pending.find("\r\n");
    if (end != std::string::npos) {
      std::string line = impl_.pending.substr(0, end);
      impl_.pending.erase(0, end + 2);
      return line;
    }
    if (!impl_.read_more()) return std::nullopt;
  }
}

void Peer::read_until_eof() {
  while (impl_.read_more()) {
  }
}

void Peer::reset() {
  std::error_code ec;
  // Lingering with a zero timeout makes the close discard unsent data and send a reset, which the
  // client sees as an error rather than an end of stream.
  impl_.socket.set_option(asio::socket_base::linger(true, 0), ec);
  impl_.socket.close(ec);
}

void Peer::close() {
  std::error_code ec;
  impl_.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  impl_.socket.close(ec);
}

struct LoopbackServer::State {
  asio::io_context io;
  // Must stay below io, because members are built in order and the acceptor needs a living
  // context.
  asio::ip::tcp::acceptor acceptor{io};
  std::mutex mutex;
  std::string received;
  bool accepted = false;
};

LoopbackServer::LoopbackServer(Session session) : state_(std::make_unique<State>()) {
  // Port 0 lets the system pick a free port, which is read back after binding.
  const asio::ip::tcp::endpoint where(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(where.protocol());
  state_->acceptor.bind(where);
  // Listening starts before the constructor returns, so a client can connect even if the thread
  // has not reached accept yet.
  state_->acceptor.listen();
  port_ = state_->acceptor.local_endpoint().port();
  thread_ = std::thread([this, session = std::move(session)] {
    asio::ip::tcp::socket socket(state_->io);
    std::error_code ec;
    state_->acceptor.accept(socket, ec);
    {
      std::lock_guard lock(state_->mutex);
      state_->accepted = true;
    }
    if (ec) return;
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    Peer::Impl impl{std::move(socket), {}, &state_->received, &state_->mutex};
    Peer peer(impl);
    try {
      session(peer);
    } catch (const std::exception&) {
      // The test sees the outcome through the client side and received().
    }
  });
}

void LoopbackServer::join() {
  if (!thread_.joinable()) return;
  bool accepted = false;
  {
    std::lock_guard lock(state_->mutex);
    accepted = state_->accepted;
  }
  if (!accepted) {
    // Nobody connected (the test failed earlier): connect once so that accept returns.
    asio::io_context io;
    asio::ip::tcp::socket wake(io);
    std::error_code ec;
    // If a client did connect but the flag was not set yet, this extra connection just waits in
    // the queue and is never served.
    wake.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
    wake.close(ec);
  }
  thread_.join();
}

// Destroying a std::thread that is still joinable ends the program, and the thread uses state_, so
// it must finish first.
LoopbackServer::~LoopbackServer() { join(); }

std::string LoopbackServer::received() {
  join();
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::vector<std::string> LoopbackServer::lines() {
  const std::string all = received();
  std::vector<std::string> out;
  std::size_t start = 0;
  for (auto end = all.find("\r\n"); end != std::string::npos; end = all.find("\r\n", start)) {
    out.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  // For "a\r\nb" the loop yields "a" and this adds "b"; input ending in CR LF gets no empty last
  // line.
  if (start < all.size()) out.push_back(all.substr(start));
  return out;
}

LoopbackServer::Session answering_console(std::string greeting,
                                          std::map<std::string, std::string> replies) {
  // Both arguments are moved into the closure because it runs on the server thread after this
  // function has returned.
  return [greeting = std::move(greeting), replies = std::move(replies)](Peer& peer) {
    if (!greeting.empty()) peer.send(greeting);
    while (const auto line = peer.read_line()) {
      const auto found = replies.find(*line);
      if (found != replies.end()) peer.send(found->second);
    }
  };
}

}  // namespace plexaro::console::testing
