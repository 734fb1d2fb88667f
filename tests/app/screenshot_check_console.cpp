// The README's picture of the patch check against the console: a house rig imported into the
// console simulator, then a new show's workbook loaded and checked with "コンソールと照合", and
// the check window saved as a PNG.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/credential_store.h"
#include "app/ma2_gui_app.h"
#include "app/preflight_window.h"
#include "support/console_sim.h"
#include "support/temp_dir.h"
#include "support/workbooks.h"

namespace fs = std::filesystem;
using plexaro::test_support::UniverseBlock;

namespace {

bool wait_for(const std::function<bool()>& done, int limit_ms = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Presses the button and waits until its run has left the busy state; every type in these
// workbooks matches by itself, so no question is asked.
bool run(plexaro::app::MA2GuiApp& app, QPushButton* button) {
  app._set_busy(false, {});
  button->click();
  return wait_for([&] {
    return !app.status_var.isEmpty() && !app.status_var.startsWith(QStringLiteral("⏳")) &&
           app.processing_modal.isNull();
  });
}

std::vector<std::pair<int, int>> row_of(int first_id, int count, int first_address, int step) {
  std::vector<std::pair<int, int>> fixtures;
  for (int i = 0; i < count; ++i) fixtures.emplace_back(first_id + i, first_address + i * step);
  return fixtures;
}

}  // namespace

int check_console_screenshot(const QString& output) {
  const plexaro::test_support::TempDir work_folder("plexaro-screenshot");
  const fs::path& work = work_folder.path();
  qputenv("APPDATA", QByteArray::fromStdString(work.string()));

  // The house rig already on the console: cyc lights and two LED bars at the end of universe 1,
  // four spots in universe 2.
  const std::string house = plexaro::test_support::write_universe_blocks(
      (work / "house.xlsx").string(), {{1,
                                        "HOUSE",
                                        {{"Cyc Light RGBA", 4, row_of(901, 8, 401, 4)},
                                         {"LED Bar 12", 36, row_of(801, 2, 441, 36)}}},
                                       {2, "FOH", {{"Zeta Spot", 16, row_of(1, 4, 1, 16)}}}});
  // The new show: washes and pars in universe 1 (the pars run into the first cyc lights), the
  // same spots with one moved and one added.
  std::vector<std::pair<int, int>> spots = row_of(1, 5, 1, 16);
  spots[2].second = 81;
  const std::string show = plexaro::test_support::write_universe_blocks(
      (work / "show.xlsx").string(),
      {{1,
        "STAGE",
        {{"Zeta Wash", 14, row_of(101, 12, 1, 14)}, {"LED Par 64", 8, row_of(201, 4, 385, 8)}}},
       {2, "FOH", {{"Zeta Spot", 16, spots}}}});

  plexaro::test_support::ConsoleSim sim(
      plexaro::test_support::ConsoleSimOptions{}.with_time_scale(0.02));
  auto app = std::make_unique<plexaro::app::MA2GuiApp>(
      0.02, std::make_unique<plexaro::app::InMemoryCredentialStore>());
  app->host_var->setText("127.0.0.1");
  app->port_var->setText(QString::number(sim.port()));
  app->user_var->setText("administrator");
  app->pass_var->setText("admin");
  app->importexport_var->setText(QString::fromStdString(sim.importexport_dir().string()));
  app->format_tamsa->setChecked(true);
  app->root->show();

  bool ok = true;
  app->excel_path->setText(QString::fromStdString(house));
  ok = ok && run(*app, app->btn_load_match) && run(*app, app->btn_import);
  const std::string import_status = app->status_var.toStdString();
  app->excel_path->setText(QString::fromStdString(show));
  ok = ok && run(*app, app->btn_load_match);

  plexaro::app::PreflightWindow* window = nullptr;
  bool saved = false;
  if (ok) {
    app->btn_preflight->click();
    window = app->root->findChild<plexaro::app::PreflightWindow*>("preflight_window");
    ok = window != nullptr && wait_for([&] { return window->has_report(); }) &&
         window->start_console_check() &&
         wait_for([&] { return !window->console_check_running(); });
  }
  if (ok) {
    window->findings_table()->selectRow(0);
    QApplication::processEvents();
    saved = window->grab().save(output, "PNG");
  }
  std::printf("import: %s; console: %s; saved %s: %s\n", import_status.c_str(),
              window != nullptr ? window->console_line().toStdString().c_str() : "-",
              output.toStdString().c_str(), saved ? "yes" : "no");
  app.reset();
  return (ok && saved) ? 0 : 1;
}
