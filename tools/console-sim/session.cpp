#include "session.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "commands.h"
#include "replies.h"

namespace plexaro::console_sim {

namespace {

// The console's own pace, in console seconds (scaled like every delay).
constexpr double greeting_delay = 0.1;
constexpr double reply_delay = 0.02;
constexpr double split_utf8_gap = 0.2;
constexpr std::size_t flood_chunk = 4096;

class Connection {
 public:
  Connection(asio::ip::tcp::socket socket, SimState& state)
      : socket_(std::move(socket)),
        state_(state),
        faults_(state.options().faults),
        commands_(state) {}

  void run() {
    asio::error_code ec;
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    pause(greeting_delay);
    std::string greeting = replies::greeting(state_.options().prompt);
    if (faults_.telnet)
      greeting = std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x18", 9) + greeting;
    if (!answer(greeting, FaultPlace::Kind::Greeting, {})) return;

    // A line longer than this ends the connection instead of growing without bound.
    asio::streambuf buffer(1 << 20);
    for (;;) {
      asio::read_until(socket_, buffer, '\n', ec);
      if (ec) {
        // A last line without its line end still counts as received.
        if (buffer.size() > 0) state_.log_received(masked_for_log(take(buffer, buffer.size())));
        return;
      }
      std::string line = take(buffer, line_length(buffer));
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      state_.log_received(masked_for_log(line));
      const Reply reply = commands_.execute(line);
      if (!reply.own_delay_seconds.has_value())
        pause(reply_delay);
      else
        pause(*reply.own_delay_seconds);
      const auto kind = reply.is_login ? FaultPlace::Kind::Login : FaultPlace::Kind::Command;
      if (!answer(reply, kind, line)) return;
    }
  }

  // Uses the error code form because a destructor must not throw; the socket may already be closed
  // by a reset fault.
  ~Connection() {
    asio::error_code ec;
    socket_.close(ec);
  }

 private:
  // Counts the '\n' too. Call it only when the buffer holds one, as after a successful read_until;
  // otherwise the result is one more than the buffer has.
  static std::size_t line_length(const asio::streambuf& buffer) {
    const auto data = buffer.data();
    const auto begin = asio::buffers_begin(data);
    return static_cast<std::size_t>(std::find(begin, asio::buffers_end(data), '\n') - begin) + 1;
  }

  // Copies before consuming, since consume gives up the bytes that `data` points at.
  static std::string take(asio::streambuf& buffer, std::size_t n) {
    const auto data = buffer.data();
    std::string out(asio::buffers_begin(data),
                    asio::buffers_begin(data) + static_cast<std::ptrdiff_t>(n));
    buffer.consume(n);
    return out;
  }

  // 2 console seconds at a scale of 0.1 sleep for 0.2 seconds; a scale of 0 skips the sleep.
  void pause(double console_seconds) const {
    const double seconds = console_seconds * state_.options().time_scale;
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }

  static bool strikes(const std::optional<FaultPlace>& place, FaultPlace::Kind kind,
                      const std::string& line) {
    if (!place || place->kind != kind) return false;
    return kind != FaultPlace::Kind::Command || starts_with_ascii_nocase(line, place->prefix);
  }

  bool late_applies(FaultPlace::Kind kind, const std::string& line) const {
    if (faults_.late_seconds <= 0) return false;
    if (faults_.late_prefix.empty()) return true;
    FaultPlace place;
    if (equals_ascii_nocase(faults_.late_prefix, "greeting"))
      place.kind = FaultPlace::Kind::Greeting;
    else if (equals_ascii_nocase(faults_.late_prefix, "login"))
      place.kind = FaultPlace::Kind::Login;
    else
      place.prefix = faults_.late_prefix;
    return strikes(place, kind, line);
  }

  bool cutting_faults() const {
    return faults_.close_mid_reply || faults_.reset || faults_.split_pieces > 1 ||
           faults_.split_utf8;
  }

  bool answer(const Reply& reply, FaultPlace::Kind kind, const std::string& line) {
    if (!reply.shared_output) return answer(reply.text, kind, line);
    // The faults that cut a reply at a place in it need it whole: only the tests use them.
    if (cutting_faults())
      return answer(reply.text + *reply.shared_output + reply.after, kind, line);
    if (faults_.silent) return true;
    if (late_applies(kind, line)) pause(faults_.late_seconds);
    // Sent from the shared listing itself: a client that never reads holds this connection's
    // thread, not a copy of the listing.
    const std::string& shared = *reply.shared_output;
    if (!send(reply.text)) return false;
    for (std::size_t from = 0; from < shared.size(); from += flood_chunk) {
      if (!send(std::string_view(shared).substr(from, flood_chunk))) return false;
    }
    return send(reply.after);
  }

  // Sends one reply as the faults say. Returns false when the connection is over.
  bool answer(const std::string& reply, FaultPlace::Kind kind, const std::string& line) {
    if (faults_.silent) return true;
    std::string text = reply;
    // Negotiation in the middle of a reply, even inside a line or a character: a reader that
    // takes it out finds the reply as it would be without.
    if (faults_.telnet && kind != FaultPlace::Kind::Greeting)
      text.insert(text.size() / 2, std::string("\xFF\xFD\x18\xFF\xFA\x18\x01\xFF\xF0", 9));
    if (late_applies(kind, line)) pause(faults_.late_seconds);
    if (strikes(faults_.close_mid_reply, kind, line)) {
      send(text.substr(0, text.size() / 2));
      asio::error_code ec;
      socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
      return false;
    }
    if (strikes(faults_.reset, kind, line)) {
      send(text.substr(0, text.size() / 2));
      // Let the half reply reach the peer before the reset overtakes it.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      asio::error_code ec;
      socket_.set_option(asio::socket_base::linger(true, 0), ec);
      socket_.close(ec);
      return false;
    }
    return send_in_pieces(text);
  }

  bool send_in_pieces(const std::string& text) {
    // Cut points with the gap that follows each.
    std::vector<std::pair<std::size_t, double>> cuts;
    if (faults_.split_pieces > 1) {
      for (int i = 1; i < faults_.split_pieces; ++i) {
        // 10 bytes in 3 pieces are cut at 3 and 6, giving pieces of 3, 3 and 4 bytes.
        const std::size_t at = text.size() * static_cast<std::size_t>(i) /
                               static_cast<std::size_t>(faults_.split_pieces);
        if (at > 0 && at < text.size()) cuts.emplace_back(at, faults_.split_gap);
      }
    }
    if (faults_.split_utf8) {
      // A UTF-8 lead byte; Telnet's 0xFF is none.
      const auto lead = std::find_if(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xC2 && b <= 0xF4;
      });
      if (lead != text.end())
        cuts.emplace_back(static_cast<std::size_t>(lead - text.begin()) + 1, split_utf8_gap);
    }
    // Brings the cuts of both split faults into text order. Where two fall on the same position,
    // the one with the shorter gap comes first and is used.
    std::sort(cuts.begin(), cuts.end());
    std::size_t from = 0;
    for (const auto& [at, gap] : cuts) {
      // Skips repeated positions, which also arise when there are more pieces than bytes: 2 bytes
      // in 5 pieces give the cut 1 twice.
      if (at <= from) continue;
      if (!send(text.substr(from, at - from))) return false;
      pause(gap);
      from = at;
    }
    // A long remainder goes out in several writes without pauses: 10000 bytes become 4096, 4096
    // and 1808.
    if (text.size() - from > flood_chunk) {
      for (; from < text.size(); from += flood_chunk) {
        if (!send(text.substr(from, flood_chunk))) return false;
      }
      return true;
    }
    return send(text.substr(from));
  }

  bool send(std::string_view bytes) {
    asio::error_code ec;
    asio::write(socket_, asio::buffer(bytes), ec);
    return !ec;
  }

  asio::ip::tcp::socket socket_;
  SimState& state_;
  const Faults& faults_;
  CommandLine commands_;
};

}  // namespace

// Replaces everything from the password on with a fixed "***", so neither its length nor blanks in
// it show up in the log. Lines that split_login does not recognise are returned unchanged.
std::string masked_for_log(const std::string& line) {
  const auto login = split_login(line);
  if (!login) return line;
  if (login->password_at != std::string::npos) return line.substr(0, login->password_at) + "***";
  // A lone word after Login may be a password typed alone: hide it as well.
  if (login->user_at < line.size()) return line.substr(0, login->user_at) + "***";
  return line;
}

void serve_connection(asio::ip::tcp::socket socket, SimState& state) {
  state.connection_opened();
  {
    // The inner block destroys the Connection, and so closes the socket, before the state is told
    // that the connection has closed.
    Connection connection(std::move(socket), state);
    connection.run();
  }
  state.connection_closed();
}

}  // namespace plexaro::console_sim
