// How long the check window's UI thread stands still when a console comparison's report comes
// in: 512 workbook fixtures and 10,000 console fixtures, all on 1.001. The report and the map
// are made off the clock, as the window's own thread makes them; the figure is showing them
// (show_report less the map drawing, which the real path does on its worker thread), then the
// longest turn of the event loop while the table's rows are made. The check itself is timed
// too (it runs on the window's worker thread). Exits non-zero where the window stands still
// longer than 250 ms.
//
//   bench_app_preflight [CONSOLE_FIXTURES]   (default 10000; offscreen unless QT_QPA_PLATFORM
//                                            says otherwise)
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/preflight_window.h"
#include "patch/map/universe_map.h"
#include "patch/preflight.h"

namespace {

plexaro::patch::PreflightReport report(std::int64_t console_count) {
  std::vector<plexaro::addresslist::AddressRecord> records;
  for (std::int64_t id = 1; id <= 512; ++id) {
    records.push_back({"Spot " + std::to_string(id), "Spot", 16, id, 1, 1, ""});
  }
  plexaro::patch::ConsolePatch console;
  for (std::int64_t id = 100001; id <= 100000 + console_count; ++id) {
    console.fixtures.push_back({.number = id,
                                .name = "C" + std::to_string(id),
                                .fixture_id = id,
                                .channel_id = std::nullopt,
                                .fixture_type = "3 Zeta Spot Std",
                                .type_no = 3,
                                .patch = "",
                                .universe = 1,
                                .address = 1});
  }
  return plexaro::patch::check_patch(records, {}, {}, console);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QElapsedTimer check_timer;
  check_timer.start();
  const plexaro::patch::PreflightReport checked = report(argc > 1 ? std::atoll(argv[1]) : 10000);
  std::printf("the check: %.1f ms, findings: %zu (console pairs %zu, workbook pairs %zu)\n",
              static_cast<double>(check_timer.nsecsElapsed()) / 1e6, checked.findings.size(),
              checked.console_overlap_pairs, checked.overlap_pairs);

  plexaro::app::PreflightWindow window;
  window.resize(1200, 800);
  window.show();
  app.processEvents();

  QElapsedTimer timer;
  timer.start();
  const auto layout = plexaro::patch::layout_map(checked);
  const auto raster = plexaro::patch::render_map(checked, layout);
  const double map_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;

  timer.restart();
  window.show_report(checked);
  const double shown_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 - map_ms;
  // The rest of the table comes in turns of the event loop: the longest of them is how long
  // the window stands still.
  double longest_ms = shown_ms;
  QElapsedTimer whole;
  whole.start();
  while (window.table_filling()) {
    timer.restart();
    app.processEvents();
    longest_ms = std::max(longest_ms, static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::printf(
      "show_report less the map: %.1f ms; the table complete after %.1f ms more; longest turn "
      "of the event loop %.1f ms\n",
      shown_ms, static_cast<double>(whole.nsecsElapsed()) / 1e6, longest_ms);
  return longest_ms <= 250 ? 0 : 1;
}
