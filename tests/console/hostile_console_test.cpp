// A console that misbehaves on purpose: a reply that never ends, one too large to hold, a
// stream cut off in the middle of a listing, the login echoed late and in pieces, a drive path
// with control characters. Every conversation ends, with its failure where it has one, and
// leaves no connection open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/login_echo.h"
#include "console/reply_framing.h"
#include "loopback_server.h"

namespace plexaro::console {
namespace {

using testing::answering_console;
using ::testing::HasSubstr;
using testing::LoopbackServer;
using ::testing::Not;
using testing::Peer;

constexpr double kScale = 0.02;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Sends one byte every 0.5 console seconds until the client goes away.
void trickle(Peer& peer) {
  while (peer.send("x")) sleep_ms(10);
}

// What a conversation threw, or "" when it returned.
std::string failure_of(const std::function<void()>& conversation) {
  try {
    conversation();
  } catch (const ConsoleReplyError& e) {
    return e.what();
  }
  return "";
}

TEST(HostileConsole, AReplyThatNeverEndsFailsAtTheDeadlineAndClosesTheConnection) {
  const struct {
    const char* where;
    LoopbackServer::Session session;
  } cases[] = {
      {"greeting", [](Peer& peer) { trickle(peer); }},
      {"listing",
       [](Peer& peer) {
         while (const auto line = peer.read_line()) {
           if (*line == "List FixtureType") trickle(peer);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    LoopbackServer server(c.session);
    EXPECT_EQ(
        failure_of([&] { fetch_ma_fixturetypes("127.0.0.1", server.port(), "u", "p", kScale); }),
        kReplyNeverEndsMessage);
    // The session ends only once this side has closed its socket.
    server.received();
  }
}

TEST(HostileConsole, AReplyPastTheSizeCapFailsAndOneAtTheCapIsReadWhole) {
  // Full scale keeps the deadline (30 s) well away while 16 MiB cross the loopback: under Wine
  // on a busy machine they took longer than the 7.5 s of a quarter scale.
  constexpr double kSlower = 1.0;
  for (const std::size_t size : {kMaxReplyBytes, kMaxReplyBytes + 1}) {
    SCOPED_TRACE(size);
    LoopbackServer server([size](Peer& peer) {
      while (const auto line = peer.read_line()) {
        if (*line == "go") peer.send(std::string(size, 'x'));
      }
    });
    auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kSlower);
    send_line(conn, "go");
    if (size == kMaxReplyBytes) {
      EXPECT_EQ(recv_all(conn, 2.0).size(), size);
    } else {
      EXPECT_EQ(failure_of([&] { recv_all(conn, 2.0); }), kReplyTooLargeMessage);
      EXPECT_FALSE(conn.is_open());
    }
    conn.close();
    server.received();
  }
}

// A listing that the console cuts off is no shorter listing but a failure (the simulator's
// close fault shows the same for the fixture types and the drive list).
TEST(HostileConsole, AStreamClosedBeforeTheQuietWaitEndsFailsTheListing) {
  const auto closing_after = [](std::string command, std::string part) {
    return [command, part](Peer& peer) {
      while (const auto line = peer.read_line()) {
        if (*line == command) {
          peer.send(part);
          peer.close();
          return;
        }
      }
    };
  };
  {
    LoopbackServer server(closing_after("List Group", "Group 1 4 Front \r\nGroup 2 7 Ba"));
    EXPECT_EQ(
        failure_of([&] { fetch_used_group_numbers("127.0.0.1", server.port(), "u", "p", kScale); }),
        kReplyCutShortMessage);
  }
  {
    // Closed during the login: the listing command that follows finds the stream gone.
    LoopbackServer server([](Peer& peer) {
      peer.read_line();
      peer.close();
    });
    const std::string failure = [&] {
      try {
        fetch_ma_fixturetypes("127.0.0.1", server.port(), "u", "p", kScale);
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
      return std::string();
    }();
    EXPECT_FALSE(failure.empty());
  }
}

// The echo of "Login administrator s3cret" cut at every place and spread over three reads: the
// password never comes out, and what surrounds it comes out unchanged.
TEST(LoginEchoMask, MasksThePasswordWhereverTheReadsCutTheEcho) {
  const std::string stream = "[Channel]>Login administrator s3cret\r\nOK [Channel]>";
  const std::string masked = "[Channel]>Login administrator ***\r\nOK [Channel]>";
  for (std::size_t a = 0; a <= stream.size(); ++a) {
    for (std::size_t b = a; b <= stream.size(); ++b) {
      detail::LoginEchoMask mask("administrator", "s3cret");
      std::string out = mask.filter(stream.substr(0, a));
      out += mask.filter(stream.substr(a, b - a));
      out += mask.filter(stream.substr(b));
      ASSERT_EQ(out, masked) << a << "/" << b;
    }
  }
  const struct {
    const char* what;
    std::string user, password, in, out;
  } cases[] = {
      {"echoed twice", "u", "pw", "Login u pw\nLogin u pw\n", "Login u ***\nLogin u ***\n"},
      {"broken off inside the password", "u", "secret", "Login u sec\r\n", "Login u ***\r\n"},
      {"another user's line", "u", "pw", "Login v pw\r\n", "Login v pw\r\n"},
      {"the password alone is listing text", "u", "Spot", "FixtureType 1  1  Spot\r\n",
       "FixtureType 1  1  Spot\r\n"},
      {"no password", "u", "", "Login u \r\n", "Login u \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    detail::LoginEchoMask mask(c.user, c.password);
    EXPECT_EQ(mask.filter(c.in), c.out);
  }
}

TEST(LoginEchoMask, ALateEchoNeverReachesAReply) {
  LoopbackServer server([](Peer& peer) {
    const auto login = peer.read_line();
    // The console echoes the login only after the login read: half into the next reply,
    // half into the one after.
    while (const auto line = peer.read_line()) {
      if (*line == "one") peer.send("[Channel]>" + login->substr(0, 22));
      if (*line == "two") peer.send(login->substr(22) + "\r\n[Channel]>");
    }
  });
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "administrator", "s3cret", kScale);
  send_line(conn, "one");
  std::string replies = recv_all(conn, 2.0);
  send_line(conn, "two");
  replies += recv_all(conn, 2.0);
  conn.close();
  EXPECT_EQ(replies, "[Channel]>Login administrator ***\r\n[Channel]>");
}

TEST(HostileConsole, ADrivePathWithControlCharactersFailsDetection) {
  for (const std::string& path :
       {std::string("C:/Console\0Data/shows", 21), std::string("C:/Con\x1b[2Jsole/shows"),
        std::string("C:/Console\r\nData/shows")}) {
    SCOPED_TRACE(path);
    LoopbackServer server(
        answering_console("", {{"SelectDrive", "1 name='Internal' path='" + path + "'\r\n"}}));
    try {
      fetch_importexport_dir("127.0.0.1", server.port(), "u", "p", kScale);
      ADD_FAILURE() << "detected";
    } catch (const MA2ConnectionError& e) {
      EXPECT_STREQ(e.what(), kDrivePathControlMessage);
    }
  }
}

// What ends a reply: the console's prompt, its last piece without a line end.
TEST(ReplyFraming, AReplyEndsWithAPromptOnlyWhenItsLastPieceIsOne) {
  const struct {
    const char* text;
    bool ends;
  } cases[] = {
      {"Group 1 1    Stage Warm\n\r\r [Fixture]>\x1b[K", true},
      {"\r [Channel]>\x1b[K", true},
      {"\x1b[1;36m[Edit Setup]>\x1b[K", true},
      {"drives\n\r\r /EditSetup >\x1b[K", true},
      {"[Fixture]>  ", true},
      // Cut in the middle of a line, or after its line end: not yet.
      {"Group 1 1    Stage Warm\n\rGroup 2 2   Fro", false},
      {"Group 1 1    Stage Warm\n\r", false},
      {"", false},
      {"\r [Fixture]>\x1b[K\n\r", false},
      // A prompt followed by more text on its line is no end: the reply goes on.
      {"\r [Channel]>Please login !", false},
      {"[Fix[ture]>", false},
      {" >", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(detail::ends_with_prompt(c.text), c.ends);
  }
  EXPECT_TRUE(detail::holds_prompt("Telnet: Login Enabled\r\n [Group]>Please login !\r\n"));
  EXPECT_TRUE(detail::holds_prompt("Logged in\n\r\r [Fixture]>\x1b[K"));
  EXPECT_FALSE(detail::holds_prompt("Logged in as User 'administrator'\r\nok >\r\n"));
  EXPECT_FALSE(detail::holds_prompt(""));
}

// A console that prompts, whose listing pauses longer than the quiet wait: read on to the
// prompt. One that showed no prompt at login is read as the steps are paced.
TEST(ReplyFraming, AListingIsReadOnToThePromptOnlyOnAConsoleThatPrompts) {
  for (const bool prompts : {true, false}) {
    SCOPED_TRACE(prompts ? "prompts" : "no prompt");
    const std::string prompt = prompts ? "\r [Fixture]>\x1b[K" : "";
    LoopbackServer server([&](Peer& peer) {
      peer.send("Please login !\r\n" + prompt);
      while (const auto line = peer.read_line()) {
        if (line->starts_with("Login")) peer.send("Executing : Login\n\r" + prompt);
        if (*line == "List Group") {
          peer.send("Executing : List Group\n\r        No.  Name  Info\n\rGroup 1 1    A\n\r");
          sleep_ms(150);  // 7.5 console seconds: far past the wait of 2
          peer.send("Group 2 2    B\n\r" + prompt);
        }
      }
    });
    auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
    EXPECT_EQ(conn.prints_prompt(), prompts);
    const ListingReply reply = list_step(conn, "List Group", pacing::kList);
    EXPECT_TRUE(reply.whole);
    const auto groups = parse_group_listing(reply.text);
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(groups->size(), prompts ? 2u : 1u);
  }
}

// A prompt that never comes: the listing is unreadable once the read deadline passes, and the
// wait is bounded by it.
TEST(ReplyFraming, AListingWithoutItsPromptByTheDeadlineIsNotWhole) {
  LoopbackServer server([](Peer& peer) {
    peer.send("\r [Channel]>\x1b[K");
    while (const auto line = peer.read_line()) {
      if (*line == "List Group") peer.send("Executing : List Group\n\rGroup 1 1    A\n\r");
    }
  });
  auto conn = ma2_connect_and_login("127.0.0.1", server.port(), "u", "p", kScale);
  const auto start = std::chrono::steady_clock::now();
  const ListingReply reply = list_step(conn, "List Group", pacing::kList);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(reply.whole);
  EXPECT_THAT(reply.text, HasSubstr("Group 1 1    A"));
  EXPECT_GE(took,
            std::chrono::milliseconds(static_cast<int>(pacing::kReadDeadline * kScale * 1000)));
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace plexaro::console
