/*
 * Holds a paced, line-by-line conversation with the console over TCP, where each connect, send and
 * receive is an Asio operation run to completion or to a time limit on the calling thread. Logging
 * in opens the socket, reads the greeting, sends the login line and learns whether the console
 * prompts. After that each step checks for a stop request, sends a line and reads the reply
 * through one shared read loop, which ends at silence, at the prompt or at a deadline. The
 * connection's Impl carries state from read to read: the Telnet filter, the echo mask, the
 * end-of-stream flag and the timeout that the next send uses.
 */
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "console/connection_impl.h"
#include "console/console.h"
#include "text/text.h"

namespace plexaro::console {

namespace {

std::chrono::nanoseconds scaled(double seconds, double scale) {
  const double s = seconds * scale;
  if (!(s > 0.0)) return std::chrono::nanoseconds::zero();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

// Runs one asynchronous operation on the connection's own io_context until it completes or the
// limit passes. On the limit the socket's pending operations are cancelled and the outcome is
// timed_out, unless the operation completed in the same instant, in which case its real result
// stands (so no received bytes are dropped).
template <typename Start>
std::pair<std::error_code, std::size_t> run_bounded(ConsoleConnection::Impl& impl,
                                                    std::chrono::nanoseconds limit, Start&& start) {
  // The handler writes to these locals by reference, so the function must not return while the
  // operation is pending.
  std::optional<std::error_code> outcome;
  std::size_t transferred = 0;
  // A context that has run out of work stays stopped; without the restart the next run_for would
  // return at once and look like a timeout.
  impl.io.restart();
  start([&](const std::error_code& ec, std::size_t n) {
    outcome = ec;
    transferred = n;
  });
  impl.io.run_for(limit);
  // Cancelling only queues the handler with operation_aborted. The second run lets it execute, so
  // nothing refers to these locals or to the caller's buffer after the return.
  if (!outcome) {
    std::error_code ignored;
    impl.socket.cancel(ignored);
    impl.io.restart();
    impl.io.run();
  }
  if (!outcome || *outcome == asio::error::operation_aborted) {
    return {make_error_code(asio::error::timed_out), transferred};
  }
  return {*outcome, transferred};
}

// Closes first, so a caller that catches the error cannot go on with a stream whose unread rest
// would be taken for the next reply.
[[noreturn]] void give_up(ConsoleConnection& conn, const char* message) {
  conn.close();
  throw ConsoleReplyError(message);
}

bool holds_line_break(const std::string& s) {
  return s.find('\r') != std::string::npos || s.find('\n') != std::string::npos;
}

// Tries each resolved address in the order given, each bounded by the connect timeout.
std::unique_ptr<ConsoleConnection::Impl> open_socket(const std::string& host, std::int64_t port,
                                                     double time_scale) {
  auto impl = std::make_unique<ConsoleConnection::Impl>();
  impl->time_scale = time_scale;
  // An impossible port such as 70000 is reported like a console that cannot be reached, before any
  // name is resolved.
  if (port < 0 || port > 65535) throw MA2ConnectionError(kConnectFailedMessage);

  asio::ip::tcp::resolver resolver(impl->io);
  std::error_code ec;
  const auto results =
      resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::numeric_service, ec);
  if (ec) throw MA2ConnectionError(kConnectFailedMessage);

  // The limit holds for each address, not for the whole loop: three silent addresses take up to 15
  // s at scale 1.0. The socket is opened anew each time because the addresses may mix IPv4 and
  // IPv6.
  for (const auto& entry : results) {
    const auto endpoint = entry.endpoint();
    std::error_code open_ec;
    impl->socket.open(endpoint.protocol(), open_ec);
    if (open_ec) continue;
    const auto [connect_ec, unused] =
        run_bounded(*impl, scaled(pacing::kConnectTimeout, time_scale), [&](auto done) {
          impl->socket.async_connect(endpoint,
                                     [done](const std::error_code& e) mutable { done(e, 0); });
        });
    if (!connect_ec) {
      impl->open = true;
      impl->timeout = pacing::kConnectTimeout;
      std::error_code ignored;
      // Sends short command lines without waiting to merge them with later data. A refusal of the
      // option is ignored, as the conversation works without it.
      impl->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      return impl;
    }
    // Opening a socket that is still open fails, so the next address needs this one closed.
    std::error_code ignored;
    impl->socket.close(ignored);
  }
  throw MA2ConnectionError(kConnectFailedMessage);
}

ConsoleConnection::Impl& open_impl(ConsoleConnection& conn) {
  auto& impl = conn.impl();
  if (!impl.open) throw std::logic_error("the console connection is already closed");
  return impl;
}

}  // namespace

ConsoleConnection::ConsoleConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ConsoleConnection::ConsoleConnection(ConsoleConnection&&) noexcept = default;

// Closes its own connection before taking over the other. Without the self-check, assigning a
// connection to itself would shut down the stream it should keep.
ConsoleConnection& ConsoleConnection::operator=(ConsoleConnection&& other) noexcept {
  if (this != &other) {
    close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

ConsoleConnection::~ConsoleConnection() { close(); }

double ConsoleConnection::time_scale() const { return impl_ ? impl_->time_scale : 1.0; }

double ConsoleConnection::current_timeout() const {
  return impl_ ? impl_->timeout : pacing::kConnectTimeout;
}

// Does nothing when moved from or already closed, so the destructor may follow an explicit
// close(). Errors are ignored because the console may have gone first.
void ConsoleConnection::close() {
  if (!impl_ || !impl_->open) return;
  impl_->open = false;
  std::error_code ignored;
  impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  impl_->socket.close(ignored);
}

bool ConsoleConnection::is_open() const { return impl_ && impl_->open; }

bool ConsoleConnection::prints_prompt() const { return impl_ && impl_->prints_prompt; }

ConsoleConnection::Impl& ConsoleConnection::impl() {
  if (!impl_) throw std::logic_error("the console connection was moved away");
  return *impl_;
}

ConsoleConnection ma2_connect_and_login(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale) {
  if (holds_line_break(username) || holds_line_break(password)) {
    throw std::invalid_argument(kCredentialLineBreakMessage);
  }
  if (username.find('"') != std::string::npos || password.find('"') != std::string::npos) {
    throw std::invalid_argument(kCredentialQuoteMessage);
  }
  // Written as a negation so that NaN is refused too; zero is allowed and makes every pause and
  // quiet wait zero.
  if (!(time_scale >= 0.0)) throw std::invalid_argument("time scale must not be negative");
  StopScope::throw_if_stopped();

  ConsoleConnection conn(open_socket(host, port, time_scale));
  // The line is copied out before login is moved into the mask, and the mask is in place before
  // the line is sent, so an echo in any later read passes through it.
  detail::LoginLine login = detail::compose_login_line(username, password);
  const std::string login_line = login.line;
  conn.impl().echo_mask = detail::LoginEchoMask(std::move(login));
  const std::string greeting = recv_all(conn, pacing::kGreetingWait);
  // Never logged: the line carries the password.
  const std::string reply = step(conn, login_line, pacing::kLogin);
  conn.impl().prints_prompt = detail::holds_prompt(greeting) || detail::holds_prompt(reply);
  return conn;
}

// The time limit is the wait of the latest read: after a read with a 1.5 s wait, the next send
// gets 1.5 s at scale 1.0. The local buffer may be handed to the asynchronous write because
// run_bounded returns after the handler has run.
void send_line(ConsoleConnection& conn, std::string_view text) {
  auto& impl = open_impl(conn);
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.append(text);
  bytes.append("\r\n");
  const auto [ec, sent] = run_bounded(impl, scaled(impl.timeout, impl.time_scale), [&](auto done) {
    asio::async_write(impl.socket, asio::buffer(bytes), std::move(done));
  });
  (void)sent;
  if (ec) throw std::system_error(ec);
}

namespace {

// How a read ends: at the first quiet wait (as every reply is read), or, on a console that
// prompts, at the prompt: after a quiet wait that did not end the reply, or at once.
enum class ReadEnd { Quiet, PromptAfterQuiet, Prompt };

struct RawRead {
  std::string text;
  bool whole = true;  // false: the prompt was awaited and did not come by the deadline
};

// Loops over single receives. Each received chunk starts the quiet wait afresh, so silence, not
// total time, ends an ordinary read. When a prompt is awaited and silence comes without it, the
// loop switches to at_prompt_only, where timeouts merely lead to another look at the deadline.
RawRead read_reply(ConsoleConnection& conn, double wait_sec, ReadEnd end,
                   const ReplyComplete& complete) {
  using Clock = std::chrono::steady_clock;
  auto& impl = open_impl(conn);
  impl.timeout = wait_sec;
  const auto wait = scaled(wait_sec, impl.time_scale);
  // At time scale 0 every wait is zero, and a zero deadline would fail every read; awaiting a
  // prompt still needs a bound, and receives that do not spin.
  const bool bounded = impl.time_scale > 0.0;
  const bool awaits = end != ReadEnd::Quiet && impl.prints_prompt;
  // At scale 0.1 the 30 s deadline becomes 3 s; at scale 0 it stays 30 s and is consulted only
  // while a prompt is awaited.
  const auto deadline = Clock::now() + (bounded ? scaled(pacing::kReadDeadline, impl.time_scale)
                                                : scaled(pacing::kReadDeadline, 1.0));
  constexpr auto kShortestPromptWait = std::chrono::milliseconds(10);
  bool at_prompt_only = awaits && end == ReadEnd::Prompt;
  const auto finished = [&](const std::string& raw) {
    return detail::ends_with_prompt(raw) && (!complete || complete(raw));
  };
  RawRead read;
  std::string& raw = read.text;
  std::array<char, 4096> buffer{};
  // Once the stream has ended, a later read skips the loop and returns empty text at once.
  while (!impl.ended) {
    if (at_prompt_only && finished(raw)) break;
    auto limit = wait;
    if (at_prompt_only && limit < kShortestPromptWait) limit = kShortestPromptWait;
    bool deadline_first = false;
    if (bounded || at_prompt_only) {
      const auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      if (left <= std::chrono::nanoseconds::zero()) {
        if (!at_prompt_only) give_up(conn, kReplyNeverEndsMessage);
        read.whole = false;
        break;
      }
      // Remembers which limit was shorter. With a 2 s wait and 1 s left, a timeout means that the
      // deadline came, not that the console was quiet for its full wait.
      deadline_first = left < limit;
      if (deadline_first) limit = left;
    }
    const auto [ec, received] = run_bounded(impl, limit, [&](auto done) {
      impl.socket.async_read_some(asio::buffer(buffer), std::move(done));
    });
    impl.telnet.append(std::string_view(buffer.data(), received), raw);
    if (raw.size() > kMaxReplyBytes) give_up(conn, kReplyTooLargeMessage);
    if (!ec) continue;
    if (ec == asio::error::eof) {
      impl.ended = true;
      break;
    }
    if (ec == asio::error::timed_out) {
      if (deadline_first && !at_prompt_only) give_up(conn, kReplyNeverEndsMessage);
      if (at_prompt_only) continue;  // the deadline is looked at on the next turn
      // The quiet wait is over: as the steps are paced, unless this console has not yet ended
      // the reply with its prompt.
      if (awaits && !finished(raw)) {
        at_prompt_only = true;
        continue;
      }
      break;
    }
    throw std::system_error(ec);
  }
  // Also covers a stream that ended before the prompt came.
  if (awaits && !finished(raw)) read.whole = false;
  // Decoded once, after joining, so a character split across receives stays whole; checked
  // byte by byte rather than widened to code points, which would take four times the reply.
  raw = text::valid_utf8(impl.echo_mask.filter(raw));
  return read;
}

ListingReply listing_read(ConsoleConnection& conn, double wait_sec, ReadEnd end,
                          const ReplyComplete& complete) {
  RawRead read = read_reply(conn, wait_sec, end, complete);
  // An end of stream seen before the read was over leaves no way to tell whether lines are
  // lacking, so the text is discarded.
  if (conn.impl().ended) give_up(conn, kReplyCutShortMessage);
  return {std::move(read.text), read.whole};
}

}  // namespace

std::string recv_all(ConsoleConnection& conn, double wait_sec) {
  return read_reply(conn, wait_sec, ReadEnd::Quiet, {}).text;
}

std::string recv_whole_reply(ConsoleConnection& conn, double wait_sec) {
  std::string reply = recv_all(conn, wait_sec);
  if (conn.impl().ended) give_up(conn, kReplyCutShortMessage);
  return reply;
}

ListingReply recv_listing(ConsoleConnection& conn, double wait_sec, const ReplyComplete& complete) {
  return listing_read(conn, wait_sec, ReadEnd::PromptAfterQuiet, complete);
}

ListingReply recv_to_prompt(ConsoleConnection& conn, double wait_sec,
                            const ReplyComplete& complete) {
  // Without a prompt to wait for, the read must end at silence.
  return listing_read(conn, wait_sec, conn.prints_prompt() ? ReadEnd::Prompt : ReadEnd::Quiet,
                      complete);
}

void pause(const ConsoleConnection& conn, double seconds) {
  std::this_thread::sleep_for(scaled(seconds, conn.time_scale()));
}

namespace {
// The innermost StopScope of each thread.
thread_local const StopScope* current_stop_scope = nullptr;
}  // namespace

// Scopes form a stack per thread through outer_, so they must be destroyed in reverse order on the
// thread that made them, as local variables are.
StopScope::StopScope(std::function<bool()> stop_requested)
    : stop_requested_(std::move(stop_requested)), outer_(current_stop_scope) {
  current_stop_scope = this;
}

StopScope::~StopScope() { current_stop_scope = outer_; }

void StopScope::throw_if_stopped() {
  const StopScope* scope = current_stop_scope;
  // An empty function counts as "go on", since calling it would throw; the outer scope is not
  // asked in its place.
  if (scope != nullptr && scope->stop_requested_ && scope->stop_requested_()) {
    throw ConversationStopped();
  }
}

// A stop is looked at only before sending, so a command that went out still has its reply read.
// Bytes that arrive during the pause wait in the socket: with kList a step takes at least 1.0 +
// 2.0 = 3 s at scale 1.0, unless the stream ends.
std::string step(ConsoleConnection& conn, std::string_view command, StepPacing pacing,
                 Reply reply) {
  StopScope::throw_if_stopped();
  send_line(conn, command);
  pause(conn, pacing.pause);
  switch (reply) {
    case Reply::Whole:
      return recv_whole_reply(conn, pacing.wait);
    case Reply::ToPrompt:
      // Drops the whole flag; a caller that must know whether the prompt came uses list_step.
      return recv_listing(conn, pacing.wait).text;
    case Reply::AsReceived:
      break;
  }
  return recv_all(conn, pacing.wait);
}

ListingReply list_step(ConsoleConnection& conn, std::string_view command, StepPacing pacing,
                       const ReplyComplete& complete) {
  StopScope::throw_if_stopped();
  send_line(conn, command);
  pause(conn, pacing.pause);
  return recv_listing(conn, pacing.wait, complete);
}

ListingReply prompt_step(ConsoleConnection& conn, std::string_view command, StepPacing pacing,
                         const ReplyComplete& complete) {
  // Decided before the stop check because list_step makes its own.
  if (!conn.prints_prompt()) return list_step(conn, command, pacing, complete);
  StopScope::throw_if_stopped();
  send_line(conn, command);
  return recv_to_prompt(conn, pacing.wait, complete);
}

}  // namespace plexaro::console
