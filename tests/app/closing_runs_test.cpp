// Closing the window while a run works: the run is told to stop, ends at its next step (or gives
// up the question it waits on), and the window's end waits for it, within one step's bound; the
// console holds what the run's last step left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "road_rig.h"
#include "road_support.h"

namespace plexaro::app::testing {
namespace {

using addresslist::AddressRecord;
using ::testing::ElementsAreArray;

// Slow enough that the test closes the window inside a step: each step takes about 0.4 to 0.6 s.
constexpr double kClosingScale = 0.2;

enum class Run { Load, Import, Groups };

// block_rig() as the load and match leave it.
AddressRecord record(const std::string& type, std::int64_t channels, std::int64_t id,
                     std::int64_t universe, std::int64_t address, const std::string& position) {
  return {type + " " + std::to_string(id), type, channels, id, universe, address, position};
}

std::vector<AddressRecord> block_rig_records() {
  return {
      record("Zeta Spot", 16, 1, 1, 1, "FOH"),      record("Zeta Spot", 16, 2, 1, 17, "FOH"),
      record("Zeta Wash", 12, 11, 1, 33, "FOH"),    record("Zeta Spot", 16, 3, 2, 1, "Floor"),
      record("LED Par 64", 4, 21, 2, 101, "Floor"), record("LED Par 64", 4, 22, 2, 105, "Floor")};
}

console::TypeMatches block_rig_matches() {
  return {{"Zeta Spot", {3, "Zeta Spot", "ZS", "Acme", "16", "Standard"}},
          {"Zeta Wash", {5, "Zeta Wash", "ZW", "Acme", "12", "Basic"}},
          {"LED Par 64", {6, "LED Par 64", "LP64", "Generic", "4", "RGBW"}}};
}

struct ClosingCase {
  const char* name;
  Run run;
  // The window closes once the console's last received line starts with this (empty: once a
  // question is open).
  const char* close_after;
};

class ClosingTest : public RoadTest, public ::testing::WithParamInterface<ClosingCase> {
 protected:
  void start_slow_road() {
    const auto file = appdata.dir() / "library.txt";
    std::ofstream(file, std::ios::binary) << kRoadLibrary;
    sim = std::make_unique<ConsoleSim>(
        ConsoleSim::Options{}.with_library(file.string()).with_time_scale(kClosingScale));
    start(kClosingScale);
    app->root->show();
    aim_at(sim->port());
  }

  std::string last_received() const {
    const auto lines = sim->received_lines();
    return lines.empty() ? std::string() : lines.back();
  }
};

TEST_P(ClosingTest, TheProgramEndsAtTheRunsNextStep) {
  const ClosingCase& c = GetParam();
  start_slow_road();
  QPushButton* pressed = nullptr;
  switch (c.run) {
    case Run::Load:
      choose_workbook(write_columns(book_path("columns.xlsx"), column_rig_rows()), false);
      pressed = app->btn_load_match;
      break;
    case Run::Import:
      app->working_data().set_records(block_rig_records());
      app->working_data().set_type_matches(block_rig_matches());
      pressed = app->btn_import;
      break;
    case Run::Groups:
      app->working_data().set_records(block_rig_records());
      app->working_data().set_type_matches(block_rig_matches());
      pressed = app->btn_create_groups;
      break;
  }
  pressed->click();
  const std::string mark = c.close_after;
  ASSERT_TRUE(process_until([&] {
    if (mark.empty()) {
      return !open_dialogs("integer_dialog").empty() || !open_dialogs("choice_dialog").empty();
    }
    return last_received().starts_with(mark);
  }));
  const std::vector<std::string> before = sim->received_lines();

  // As main() does once the window is closed: the event loop has ended, the window goes.
  const auto closed = std::chrono::steady_clock::now();
  app->root->close();
  app.reset();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - closed;
  EXPECT_LT(took.count(), (console::pacing::kImportStep.total() + console::pacing::kReadDeadline) *
                              kClosingScale);

  // The step in flight was the last: nothing more reached the console.
  const std::vector<std::string> after = sim->received_lines();
  EXPECT_EQ(after, before);
  EXPECT_TRUE(sim->wait_until_no_connections());
  EXPECT_EQ(sim->successful_imports(), 0);
  const auto held = sim->groups();
  if (c.run == Run::Groups) {
    // The group of the Store in flight is stored, and none after it.
    const auto plan = block_rig_groups({1, 2, 3, 4, 5});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_THAT(held, ElementsAreArray(plan.begin(), plan.begin() + 1));
  } else {
    EXPECT_TRUE(held.empty());
  }
}

const ClosingCase kClosingCases[] = {
    {"ImportInSelectDrive", Run::Import, "SelectDrive 1"},
    {"GroupsInTheFirstStore", Run::Groups, "Store"},
    {"LoadWaitingOnAQuestion", Run::Load, ""},
};

INSTANTIATE_TEST_SUITE_P(Closing, ClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plexaro::app::testing
