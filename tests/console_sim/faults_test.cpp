/*
 * Provokes the simulator's faults one by one, and once two together, and checks what a client sees
 * on the wire. The faults are named in the options before the start; RawClient then records the
 * bytes, the pieces they came in, whether the stream closed and the socket error. Delays are given
 * in console seconds and multiplied by the time scale, so they have to be weighed against the
 * client's quiet wait.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "raw_client.h"
#include "support/console_sim.h"

namespace plexaro::console_sim_test {
namespace {

using test_support::ConsoleSim;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Takes the reference from a simulator without faults, so the comparisons follow the greeting when
// its text changes.
std::string plain_greeting() {
  ConsoleSim sim;
  RawClient client(sim.port());
  return client.read_quiet();
}

TEST(ConsoleSimFaults, SilentConsoleSendsNothingButStillHearsEveryLine) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"silent"}));
  RawClient client(sim.port());
  EXPECT_THAT(client.read_quiet(), IsEmpty());
  EXPECT_THAT(client.command("Login administrator admin"), IsEmpty());
  EXPECT_THAT(client.command("List FixtureType"), IsEmpty());
  // Tells silence apart from a dropped connection, which would also leave the replies empty.
  EXPECT_FALSE(client.closed);
  EXPECT_THAT(sim.received_lines(),
              ::testing::ElementsAre("Login administrator ***", "List FixtureType"));
}

TEST(ConsoleSimFaults, SplitRepliesJoinToTheSameBytes) {
  const std::string whole = plain_greeting();
  {
    ConsoleSim sim(ConsoleSim::Options{}.with_faults(
        {"split:3:2"}));  // 2 console seconds: 40 ms at the test scale
    RawClient client(sim.port());
    EXPECT_EQ(client.read_quiet(), whole);
    EXPECT_THAT(client.pieces, SizeIs(3));
  }
  {
    // At half scale the gap between the two pieces is 100 ms: long enough that a busy machine
    // still reads them apart, short of the client's quiet wait.
    ConsoleSim sim(ConsoleSim::Options{}.with_faults({"split-utf8"}).with_time_scale(0.5));
    RawClient client(sim.port());
    EXPECT_EQ(client.read_quiet(), whole);
    // Stops the test here if there are not two pieces, as both are indexed below.
    ASSERT_THAT(client.pieces, SizeIs(2));
    EXPECT_THAT(client.pieces[0], EndsWith("\xE2"));  // the em dash's first byte
    EXPECT_THAT(client.pieces[1], StartsWith("\x80\x94"));
  }
}

TEST(ConsoleSimFaults, TelnetNegotiationPrecedesTheGreeting) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"telnet", "split-utf8"}).with_time_scale(0.5));
  RawClient client(sim.port());
  const std::string greeting = client.read_quiet();
  // These are Telnet's IAC, WILL and ECHO. They are above or outside plain text, so a search for
  // the first non-ASCII byte would stop at them instead of at the em dash.
  EXPECT_THAT(greeting, StartsWith("\xFF\xFB\x01"));
  // The negotiation takes the first nine bytes; what follows must equal the undisturbed greeting.
  EXPECT_EQ(greeting.substr(9), plain_greeting());
  // The UTF-8 split still falls inside the em dash, not after a negotiation byte.
  ASSERT_THAT(client.pieces, SizeIs(2));
  EXPECT_THAT(client.pieces[0], EndsWith("\xE2"));
}

TEST(ConsoleSimFaults, LateReplyComesAfterItsDelay) {
  ConsoleSim sim(
      ConsoleSim::Options{}.with_faults({"late:10:SelectDrive"}));  // 200 ms at the test scale
  auto client = logged_in(sim.port());
  client->command("CD EditSetup");
  // Sent without reading, so that the two timed reads below can look before and after the delay:
  // 10 console seconds at 0.02 are 200 ms, and 50 ms falls well short of that.
  client->send_line("SelectDrive");
  EXPECT_THAT(client->read_quiet(std::chrono::milliseconds(50)), IsEmpty());
  EXPECT_THAT(client->read_quiet(std::chrono::milliseconds(1000)), HasSubstr("name='Internal'"));
}

TEST(ConsoleSimFaults, CloseMidReplyEndsTheStreamPartway) {
  for (const std::string place : {"greeting", "login", "List"}) {
    ConsoleSim sim(ConsoleSim::Options{}.with_faults({"close-mid-reply:" + place}));
    RawClient client(sim.port());
    // Each later step overwrites last, so it ends up holding the reply that was cut.
    std::string last = client.read_quiet();
    if (place != "greeting") last = client.command("Login administrator admin");
    if (place == "List") last = client.command("List FixtureType");
    EXPECT_TRUE(client.closed) << place;
    // No socket error means an orderly close, in contrast to the reset test below.
    EXPECT_EQ(client.error, 0) << place;
    EXPECT_THAT(last, Not(IsEmpty())) << place;
    // Some bytes but no closing prompt: the reply had begun and did not finish.
    EXPECT_THAT(last, Not(EndsWith("]>\x1b[K"))) << place;
  }
}

TEST(ConsoleSimFaults, ResetAbortsTheConnection) {
  for (const std::string place : {"greeting", "login", "List Group"}) {
    ConsoleSim sim(ConsoleSim::Options{}.with_faults({"reset:" + place}));
    RawClient client(sim.port());
    client.read_quiet();
    // The conversation goes just as far as the place of the reset and sends nothing after it.
    if (place != "greeting") {
      client.command("Login administrator admin");
      if (place != "login") client.command("List Group");
    }
    EXPECT_EQ(client.error, ECONNRESET) << place;
  }
}

TEST(ConsoleSimFaults, RefusedLoginLeavesEveryCommandAnError) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"refuse-login"}));
  auto client = logged_in(sim.port());
  const std::string reply = client->command("List FixtureType");
  EXPECT_THAT(reply, HasSubstr("NOT LOGGED IN"));
  // The command's own name contains "FixtureType", so the check looks for the word with a number
  // behind it.
  EXPECT_THAT(reply, Not(HasSubstr("FixtureType 1 ")));
  EXPECT_FALSE(client->closed);
}

TEST(ConsoleSimFaults, FloodAnswersWithTheGivenAmount) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"flood:List FixtureType:200000"}));
  auto client = logged_in(sim.port());
  const std::string reply = client->command("List FixtureType");
  EXPECT_GT(reply.size(), 200000u);
  // The margin of 200 bytes is for what surrounds the 200,000 asked for, such as the prompt.
  EXPECT_LT(reply.size(), 200200u);
  EXPECT_THAT(reply, EndsWith(".\r [Fixture]>\x1b[K"));
}

}  // namespace
}  // namespace plexaro::console_sim_test
