// The connection against real loopback sockets at a small time scale: opening, login, reading
// until quiet, sending, and how failures come out.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "loopback_server.h"

namespace plexaro::console {
namespace {

using testing::LoopbackServer;
using testing::Peer;
using Clock = std::chrono::steady_clock;

constexpr double kScale = 0.02;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A port on which nothing listens: bound once to learn a free number, then released.
std::uint16_t closed_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// The session waits for the login line and then for "go", so that what it sends next cannot
// fall into the greeting or login reads.
LoopbackServer::Session after_go(std::function<void(Peer&)> then) {
  return [then = std::move(then)](Peer& peer) {
    while (const auto line = peer.read_line()) {
      if (*line == "go") break;
    }
    then(peer);
    peer.read_until_eof();
  };
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct LoginCase {
  const char* user;
  const char* password;
  const char* line;
};

// A console that never says anything: both reads end empty after their waits and the
// connection is handed over, logged in as far as this side can tell.
TEST(ConnectAndLogin, SilentConsoleGivesAnOpenConnection) {
  const LoginCase cases[] = {
      {"admin", "secret", "Login admin secret"},
      {"", "pw", "Login  pw"},
      // A blank or a single quote in either puts both between double quotes, so the console
      // reads each as one argument; anything else goes as typed.
      {" op ", "", "Login \" op \" \"\""},
      {"administrator", "my pass", "Login \"administrator\" \"my pass\""},
      {"o'neil", "p\tw", "Login \"o'neil\" \"p\tw\""},
      {"照明", "パス", "Login 照明 パス"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LoopbackServer server([](Peer& peer) { peer.read_until_eof(); });
    auto conn = ma2_connect_and_login("127.0.0.1", server.port(), c.user, c.password, kScale);
    EXPECT_TRUE(conn.is_open());
    EXPECT_DOUBLE_EQ(conn.time_scale(), kScale);
    EXPECT_DOUBLE_EQ(conn.current_timeout(), pacing::kLogin.wait);
    EXPECT_EQ(recv_all(conn, 3.0), "");
    EXPECT_DOUBLE_EQ(conn.current_timeout(), 3.0);
    conn.close();
    EXPECT_FALSE(conn.is_open());
    conn.close();  // a second close is a no-op
    EXPECT_EQ(server.lines(), std::vector<std::string>{c.line});
  }
}

TEST(ConnectAndLogin, LineBreakOrDoubleQuoteInCredentialsIsRefusedBeforeConnecting) {
  const struct {
    const char* user;
    const char* password;
    const char* message;
  } cases[] = {
      {"admin\r\nDelete Show", "pw", kCredentialLineBreakMessage},
      {"admin", "pw\n", kCredentialLineBreakMessage},
      {"ad\rmin", "pw", kCredentialLineBreakMessage},
      // Inside the quotes a double quote would end the argument: "my" pass" is two.
      {"admin", "my\" pass", kCredentialQuoteMessage},
      {"ad\"min", "pw", kCredentialQuoteMessage},
  };
  for (const auto& c : cases) {
    // The port is closed: a connect attempt would raise MA2ConnectionError instead.
    try {
      ma2_connect_and_login("127.0.0.1", closed_port(), c.user, c.password, kScale);
      ADD_FAILURE() << "accepted " << c.user;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ConnectAndLogin, RefusedPortFailsAtOnce) {
  const auto start = Clock::now();
  try {
    ma2_connect_and_login("127.0.0.1", closed_port(), "u", "p", 1.0);
    FAIL() << "connected to a closed port";
  } catch (const MA2ConnectionError& e) {
    EXPECT_STREQ(e.what(), kConnectFailedMessage);
  }
  EXPECT_LT(seconds_since(start), pacing::kConnectTimeout);
}

TEST(ConnectAndLogin, HostNamesAreResolved) {
  LoopbackServer server([](Peer& peer) { peer.read_until_eof(); });
  auto conn = ma2_connect_and_login("localhost", server.port(), "u", "p", kScale);
  conn.close();
  EXPECT_EQ(server.lines(), std::vector<std::string>{"Login u p"});
  EXPECT_THROW(ma2_connect_and_login("no-such-console.invalid", server.port(), "u", "p", kScale),
               MA2ConnectionError);
}

TEST(ConnectAndLogin, PortOutsideTheTcpRangeCannotConnect) {
  for (const std::int64_t port : {std::int64_t{-1}, std::int64_t{65536}, std::int64_t{1} << 40}) {
    EXPECT_THROW(ma2_connect_and_login("127.0.0.1", port, "u", "p", kScale), MA2ConnectionError)
        << port;
  }
}

// A listener whose accept queue is full drops further connection attempts without an answer,
// which is what a host that does not answer looks like.
TEST(ConnectAndLogin, UnansweredConnectFailsAfterTheTimeout) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  const asio::ip::tcp::endpoint where(asio::ip::make_address("127.0.0.1"), 0);
  acceptor.open(where.protocol());
  acceptor.bind(where);
  acceptor.listen(0);
  const auto target = acceptor.local_endpoint();

  std::vector<std::unique_ptr<asio::ip::tcp::socket>> fillers;
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) {
    auto socket = std::make_unique<asio::ip::tcp::socket>(io);
    bool done = false;
    socket->async_connect(target, [&](const std::error_code&) { done = true; });
    io.restart();
    io.run_for(std::chrono::milliseconds(200));
    full = !done;
    fillers.push_back(std::move(socket));
  }
  ASSERT_TRUE(full) << "the accept queue never filled";

  constexpr double scale = 0.05;
  const auto start = Clock::now();
  EXPECT_THROW(ma2_connect_and_login("127.0.0.1", target.port(), "u", "p", scale),
               MA2ConnectionError);
  const double took = seconds_since(start);
  EXPECT_GE(took, pacing::kConnectTimeout * scale * 0.9);
  EXPECT_LT(took, pacing::kConnectTimeout);
}

TEST(RecvAll, PiecesWithShortGapsComeBackAsOneText) {
  LoopbackServer server(after_go([](Peer& peer) {
    for (const char* piece : {"FixtureType 1", "  1  Spot", "\r\n", "FixtureType 2  2  Wash"}) {
      peer.send(piece);
      sleep_ms(30);
    }
  }));
  // At the suite's scale the read deadline (0.6 s) left no more than the quiet wait and the
  // pieces themselves, so a loaded machine made the read overrun. Here: 1 s of quiet against
  // gaps of 30 ms, inside a deadline of 3 s.
  constexpr double kRoomyScale = 0.1;
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kRoomyScale);
  send_line(conn, "go");
  EXPECT_EQ(recv_all(conn, 10.0), "FixtureType 1  1  Spot\r\nFixtureType 2  2  Wash");
}

// A gap longer than the wait ends the read; what comes later waits in the connection for the
// next read.
TEST(RecvAll, LongGapSplitsAndTheRestWaitsForTheNextRead) {
  LoopbackServer server(after_go([](Peer& peer) {
    peer.send("first");
    sleep_ms(1000);
    peer.send("second");
  }));
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
  send_line(conn, "go");
  EXPECT_EQ(recv_all(conn, 10.0), "first");  // quiet after 0.2 s
  sleep_ms(1300);
  EXPECT_EQ(recv_all(conn, 10.0), "second");
}

struct DecodeCase {
  std::vector<std::string> pieces;
  std::string text;
};

TEST(RecvAll, DecodesTheJoinedBytesOnce) {
  const DecodeCase cases[] = {
      {{"caf\xC3", "\xA9"}, "café"},
      {{"\xE7", "\x85\xA7\xE6\x98\x8E"}, "照明"},
      {{"\xE7\x85", "\xA7"}, "照"},
      {{"\xF0\x9F", "\x8E\x9B!"}, "\U0001F39B!"},
      {{"a\xFE", "b"}, "a\uFFFDb"},
      // Telnet negotiation is taken out, also where a read cuts it: IAC DO ECHO, IAC WILL
      // SGA, a subnegotiation (IAC SB TTYPE SEND IAC SE), IAC NOP; IAC IAC is one 0xFF byte.
      {{"\xFF\xFD\x01", "ok"}, "ok"},
      {{"o\xFF", "\xFB\x03k"}, "ok"},
      {{"o\xFF\xFA\x18", "\x01\xFF\xF0k\xFF\xF1!"}, "ok!"},
      {{"a\xFF\xFF", "b"}, "a\uFFFDb"},
      {{"\xE7\x85"}, "\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LoopbackServer server(after_go([&](Peer& peer) {
      for (const auto& piece : c.pieces) {
        peer.send(piece);
        sleep_ms(30);
      }
    }));
    auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
    send_line(conn, "go");
    EXPECT_EQ(recv_all(conn, 25.0), c.text);
  }
}

TEST(RecvAll, EndOfStreamEndsTheReadAndLaterReadsAreEmpty) {
  LoopbackServer server(after_go([](Peer& peer) {
    peer.send("bye");
    peer.close();
  }));
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
  send_line(conn, "go");
  const auto start = Clock::now();
  EXPECT_EQ(recv_all(conn, 500.0), "bye");  // the wait would be 10 s
  EXPECT_EQ(recv_all(conn, 500.0), "");
  EXPECT_LT(seconds_since(start), 5.0);
}

TEST(RecvAll, ResetPassesThroughAsASocketError) {
  LoopbackServer server(after_go([](Peer& peer) { peer.reset(); }));
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
  send_line(conn, "go");
  try {
    recv_all(conn, 50.0);
    FAIL() << "a reset read ended normally";
  } catch (const MA2ConnectionError&) {
    FAIL() << "a broken connection is no connection failure";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), asio::error::connection_reset);
    EXPECT_STRNE(e.what(), "");
  }
}

TEST(SendLine, AppendsCrLfToEveryText) {
  LoopbackServer server([](Peer& peer) { peer.read_until_eof(); });
  {
    auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
    send_line(conn, "List FixtureType");
    send_line(conn, "ends in a break\n");
    send_line(conn, "");
    send_line(conn, "Store Group 1 \"前方\"");
  }  // closed by the destructor
  EXPECT_EQ(server.received(),
            "Login u p\r\nList FixtureType\r\nends in a break\n\r\n\r\nStore Group 1 \"前方\"\r\n");
}

TEST(SendLine, ASendThatCannotFinishTimesOut) {
  std::promise<void> release;
  auto released = release.get_future().share();
  LoopbackServer server([released](Peer& peer) {
    peer.read_line();
    released.wait();  // reads nothing more until the test is done
    peer.read_until_eof();
  });
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
  const std::string huge(std::size_t{256} << 20, 'x');
  try {
    send_line(conn, huge);
    ADD_FAILURE() << "256 MiB went into a peer that reads nothing";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), asio::error::timed_out);
  }
  conn.close();
  release.set_value();
}

TEST(Connection, MovesOwnershipAndClosesOnce) {
  LoopbackServer first_server([](Peer& peer) { peer.read_until_eof(); });
  LoopbackServer second_server([](Peer& peer) { peer.read_until_eof(); });
  auto first = ma2_connect_and_login("127.0.0.1", first_server.port(), "a", "p", kScale);
  auto second = ma2_connect_and_login("127.0.0.1", second_server.port(), "b", "p", kScale);
  ConsoleConnection moved = std::move(first);
  EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state
  send_line(moved, "still here");
  // Taking over another connection closes the one held before.
  moved = std::move(second);
  EXPECT_EQ(first_server.lines(), (std::vector<std::string>{"Login a p", "still here"}));
  EXPECT_TRUE(moved.is_open());
  send_line(moved, "now b");
  moved.close();
  EXPECT_EQ(second_server.lines(), (std::vector<std::string>{"Login b p", "now b"}));
}

}  // namespace
}  // namespace plexaro::console
