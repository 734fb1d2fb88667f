// The owner of the runs: told to stop, it ends a conversation at its next step, the console left
// as the step before left it, and waits for the run; it refuses new runs from then on, and a
// run's own failure stays with that run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "runs/run_owner.h"
#include "sim_fixtures.h"

namespace plexaro::runs {
namespace {

using testing::sim_options;
using testing::TempDir;

// Long enough steps that the test sees the run inside one: each of the import's steps takes
// 0.6 s at this scale.
constexpr double kScale = 0.2;

bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST(RunOwner, StopsAConversationAtItsNextStep) {
  TempDir dir;
  testing::ConsoleSim sim(sim_options(dir).with_time_scale(kScale));
  RunOwner owner;
  std::atomic<bool> stopped{false};
  std::atomic<bool> ended{false};
  ASSERT_TRUE(owner.start([&] {
    try {
      console::import_patch_file(
          sim.host(), sim.port(), "administrator", "admin", {"List Fixture 1"},
          [](const std::string&) {}, kScale);
    } catch (const console::ConversationStopped&) {
      stopped = true;
      throw;
    }
    ended = true;
  }));
  const auto received_select = [&sim] {
    const auto lines = sim.received_lines();
    return !lines.empty() && lines.back() == "SelectDrive 1";
  };
  ASSERT_TRUE(wait_until(received_select));
  owner.stop_and_wait();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(ended);
  EXPECT_EQ(owner.running(), 0u);
  // Nothing went out after the step in flight: no import, no way back to the root.
  const std::vector<std::string> lines = sim.received_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "SelectDrive 1");
  EXPECT_EQ(sim.successful_imports(), 0);
  EXPECT_TRUE(sim.wait_until_no_connections());
}

TEST(RunOwner, RefusesRunsOnceStoppingAndKeepsAFailureToItsRun) {
  RunOwner owner;
  std::atomic<int> done{0};
  ASSERT_TRUE(owner.start([] { throw std::runtime_error("a fault of the run"); }));
  ASSERT_TRUE(owner.start([&done] { ++done; }));
  ASSERT_TRUE(wait_until([&owner] { return owner.running() == 0; }));
  // Its runs ended: a new one starts as before, and steps outside any run never stop.
  ASSERT_TRUE(owner.start([&done] {
    console::StopScope::throw_if_stopped();
    ++done;
  }));
  ASSERT_TRUE(wait_until([&owner] { return owner.running() == 0; }));
  owner.stop_and_wait();
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(owner.start([&done] { ++done; }));
  owner.stop_and_wait();
  EXPECT_EQ(done, 2);
  EXPECT_NO_THROW(console::StopScope::throw_if_stopped());
}

}  // namespace
}  // namespace plexaro::runs
