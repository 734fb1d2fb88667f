// Full-scale pacing: each conversation lasts at least the sum of its pauses and waits after the
// connect, and not much longer. These tests sleep for real (4.5 to 12 s each).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "console/console.h"
#include "loopback_server.h"

namespace plexaro::console {
namespace {

using testing::answering_console;
using testing::LoopbackServer;

// Measures whole conversations at full time scale against a scripted loopback console. Each test
// passes a conversation to timed(), which runs it against a fresh server, and expect_lasts() then
// holds the duration between the sum of the waits and that sum plus this slack, in seconds. A busy
// machine can use up the slack, while finishing early means a wait was cut short.
constexpr double kSlack = 0.5;

// Keys must equal the command lines exactly. The login line is not listed, so it gets no answer.
const std::map<std::string, std::string> kReplies = {
    {"List FixtureType", "FixtureType 1  1  Dimmer  Dim  Generic  Gen  1  0  Mode 0  Yes\r\n"},
    {"List Group", "Group 1 1 All \r\n"},
    {"CD EditSetup", "[EditSetup]>"},
    {"SelectDrive", "1 name='Internal' path='C:/ConsoleData/shows'\r\n"},
    {"CD Root", "[Channel]>"},
};

double timed(const std::function<void(std::uint16_t)>& conversation) {
  LoopbackServer server(answering_console("Welcome\r\n", kReplies));
  const auto start = std::chrono::steady_clock::now();
  conversation(server.port());
  // The duration is computed before the server is destroyed, so joining its thread is not counted.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void expect_lasts(double took, double minimum) {
  EXPECT_GE(took, minimum);
  EXPECT_LE(took, minimum + kSlack);
}

TEST(Pacing, LoginLastsItsWaits) {
  const double minimum = pacing::kGreetingWait + pacing::kLogin.total();
  // Pins the constants themselves, so changing a pause shows up here as well as in the measured
  // time.
  EXPECT_DOUBLE_EQ(minimum, 4.5);
  expect_lasts(timed([](std::uint16_t port) {
                 auto conn = ma2_connect_and_login("127.0.0.1", port, "u", "p");
               }),
               minimum);
}

TEST(Pacing, ListingLastsItsWaits) {
  expect_lasts(timed([](std::uint16_t port) {
                 EXPECT_EQ(fetch_ma_fixturetypes("127.0.0.1", port, "u", "p").size(), 1U);
               }),
               7.5);
}

TEST(Pacing, DetectionLastsItsWaits) {
  expect_lasts(timed([](std::uint16_t port) {
                 EXPECT_EQ(fetch_importexport_dir("127.0.0.1", port, "u", "p"),
                           "C:\\ConsoleData\\importexport");
               }),
               11.5);
}

}  // namespace
}  // namespace plexaro::console
