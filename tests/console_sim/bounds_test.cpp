// What a client can make the simulator hold: it stays a bounded stand-in whatever the clients
// send, read or leave unread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "raw_client.h"
#include "support/console_sim.h"
#include "support/temp_dir.h"

namespace plexaro::console_sim_test {
namespace {

using test_support::ConsoleSim;
using ::testing::HasSubstr;
using ::testing::Not;

// Commands on 100,000 fixtures can take longer than the client's quiet wait on a loaded machine
// and under the sanitizers: each reply is read until it names its command and the prompt after it
// has come.
std::string reply_to(RawClient& client, const std::string& line) {
  client.send_line(line);
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const std::string prompt_end = ">\x1B[K";
  while (!(reply.find(line) != std::string::npos && reply.size() >= prompt_end.size() &&
           reply.compare(reply.size() - prompt_end.size(), prompt_end.size(), prompt_end) == 0) &&
         std::chrono::steady_clock::now() < deadline)
    reply += client.read_quiet();
  return reply;
}

TEST(ConsoleSimBounds, SelectionsAndGroupsHoldBoundedCountsOfFixtures) {
  ConsoleSim sim;
  auto client = logged_in(sim.port());
  EXPECT_THAT(reply_to(*client, "Fixture 1 Thru 99999"), Not(HasSubstr("Error")));
  // Each selection command adds to the one held: the whole selection is bounded as one.
  EXPECT_THAT(reply_to(*client, "Fixture 100001 Thru 100002"), HasSubstr("selection too large"));
  EXPECT_THAT(reply_to(*client, "Fixture 100000"), Not(HasSubstr("Error")));
  // Ten groups of 100,000 fill what the groups may hold; replacing one stays within it.
  for (int number = 1; number <= 10; ++number) {
    EXPECT_THAT(reply_to(*client, "Store Group " + std::to_string(number) + " \"G\" Please"),
                HasSubstr("stored with 100000 fixtures"));
  }
  EXPECT_THAT(reply_to(*client, "Store Group 3 \"Again\" Please"), HasSubstr("stored"));
  EXPECT_THAT(reply_to(*client, "Store Group 11 \"More\" Please"), HasSubstr("Error #42"));
  EXPECT_EQ(sim.groups().size(), 10u);
}

#ifdef __linux__
// Twenty clients that ask for a large fixture-type listing and never read it: the simulator
// holds one listing for them all, not one each.
TEST(ConsoleSimBounds, ClientsThatNeverReadShareOneListing) {
  test_support::TempDir dir;
  const auto library = dir.path() / "library.txt";
  {
    std::ofstream out(library, std::ios::binary);
    for (int no = 1; no <= 20000; ++no) {
      out << no << "|Type " << no << " Long Name Mode " << no % 7 << "|T" << no << "|Maker "
          << no % 300 << "|M" << no % 300 << "|" << no % 40 + 1 << "|Mode " << no % 7 << "\n";
    }
  }
  ConsoleSim sim(ConsoleSim::Options{}.with_library(library.string()));
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<RawClient>(sim.port()));
    clients.back()->send_line("Login administrator admin");
    for (int n = 0; n < 3; ++n) clients.back()->send_line("List FixtureType");
  }
  const auto listed = [&sim] {
    int count = 0;
    for (const auto& line : sim.received_lines()) count += line == "List FixtureType";
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (listed() < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(listed(), 20);
  // Until the peak stops rising: every connection has built or taken its listing by then.
  auto peak = sim.peak_memory_bytes();
  ASSERT_TRUE(peak.has_value());
  for (int still = 0; still < 10 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = sim.peak_memory_bytes();
    still = now == peak ? still + 1 : 0;
    peak = now;
  }
  // One listing of 20,000 types is a few MB; twenty private ones took over 500 MB. The bound
  // leaves room for a sanitizer's shadow memory (ThreadSanitizer's alone passed 150 MB).
  EXPECT_LT(*peak, 300u << 20);
}
#endif

}  // namespace
}  // namespace plexaro::console_sim_test
