// How long the UI thread goes without running its event loop while "読み込み・照合" reads a
// 10,000-fixture column-mapped workbook: a 10 ms timer ticks on the UI thread for the whole
// load (questions answered from the same timer) and the longest gap between two ticks is
// reported. Target: no gap above 100 ms. No console listens, so the match step ends at once
// and the figure is the load's alone.
//
//   bench_app_responsiveness [fixtures]      (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/credential_store.h"
#include "app/ma2_gui_app.h"

namespace fs = std::filesystem;
using plexaro::app::MA2GuiApp;

namespace {

// Header cells in column order. The five here, the header loop's bound and the modulus that
// answers the choice dialogs in main go together.
const char* const kLabels[] = {"Name", "FID", "Univ", "Addr", "Pos"};

// Fills one sheet with fixtures packed end to end: each starts at the channel after the one before
// it, and the first always at universe 1, address 1. With no fixtures only the header row is
// written.
void write_workbook(const fs::path& path, int fixtures) {
  lxw_workbook* book = workbook_new(path.string().c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, "Patch");
  for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, kLabels[c], nullptr);
  const char* types[] = {"Zeta Spot", "Zeta Wash", "LED Par 64", "Moving Head", "Dimmer"};
  const int channels[] = {16, 12, 4, 20, 1};
  int universe = 1, address = 1;
  for (int i = 0; i < fixtures; ++i) {
    // With 10,000 fixtures, i = 1999 gives 9995 / 10000 = 0 and i = 2000 gives 1, so t stays
    // within 0 to 4.
    const int t = (i * 5) / fixtures;  // five types in runs of equal length
    // A fixture never straddles two universes. With 16 channels, one at 497 ends exactly on 512
    // and stays; the next would start at 513, so it moves to address 1 of the following universe.
    if (address + channels[t] - 1 > 512) {
      ++universe;
      address = 1;
    }
    const auto row = static_cast<lxw_row_t>(i + 1);
    const std::string name =
        std::string(types[t]) + " (" + std::to_string(channels[t]) + "ch) " + std::to_string(i + 1);
    worksheet_write_string(ws, row, 0, name.c_str(), nullptr);
    worksheet_write_number(ws, row, 1, i + 1, nullptr);
    worksheet_write_number(ws, row, 2, universe, nullptr);
    worksheet_write_number(ws, row, 3, address, nullptr);
    worksheet_write_string(ws, row, 4, (i % 2) ? "FOH" : "Truss", nullptr);
    address += channels[t];
  }
  workbook_close(book);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication is constructed, which is when Qt picks its platform plugin.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int fixtures = argc > 1 ? std::atoi(argv[1]) : 10000;
  QApplication application(argc, argv);

  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("plexaro-responsiveness-" + std::to_string(rd()));
  fs::create_directories(dir);
  qputenv("APPDATA", QByteArray::fromStdString(dir.string()));
  const fs::path book = dir / "large.xlsx";
  write_workbook(book, fixtures);

  auto app =
      std::make_unique<MA2GuiApp>(0.02, std::make_unique<plexaro::app::InMemoryCredentialStore>());
  app->root->show();
  app->host_var->setText("127.0.0.1");
  app->port_var->setText("1");  // nothing listens: the match step fails at once
  app->excel_path->setText(QString::fromStdString(book.string()));
  app->format_simple->setChecked(true);

  std::vector<double> gaps;
  QElapsedTimer since_tick, total;
  std::size_t next_label = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  // Each tick measures first, then answers open dialogs, then looks for the end. The clock
  // restarts before the answering, so time spent in the clicks below counts towards the next gap.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    gaps.push_back(static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
    since_tick.restart();
    for (QDialog* d : app->root->findChildren<QDialog*>()) {
      if (!d->isVisible()) continue;
      auto* ok = d->findChild<QPushButton*>("ok_button");
      if (d->objectName() == "integer_dialog") {
        d->findChild<QLineEdit*>("integer_entry")->setText("0");
        ok->click();
      } else if (d->objectName() == "choice_dialog") {
        auto* list = d->findChild<QAbstractItemView*>("choice_list");
        // Takes rows 0, 1, 2, 3, 4 in turn and starts again at 0 for a sixth question. The row is
        // made current before OK is pressed.
        list->setCurrentIndex(list->model()->index(static_cast<int>(next_label++ % 5), 0));
        ok->click();
      } else if (d->objectName() == "warning_window" && ok != nullptr) {
        ok->click();
      }
    }
    // An empty status means nothing has been reported yet, so it does not count as the end; the
    // hourglass prefix or a remaining modal means work is still going on.
    const bool ended = !app->status_var.isEmpty() &&
                       !app->status_var.startsWith(QStringLiteral("⏳")) &&
                       app->processing_modal.isNull();
    // The two-minute cap ends a load that hangs, and the figures are still printed.
    if (ended || total.elapsed() > 120000) application.quit();
  });

  // Both clocks run before the first tick reads them, and the ticker starts before the click, so
  // work done inside the click handler itself shows up as a gap.
  total.start();
  since_tick.start();
  ticker.start(10);
  app->btn_load_match->click();
  application.exec();
  const double elapsed_ms = static_cast<double>(total.elapsed());

  const auto records = app->working_data().records().size();
  std::vector<double> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const double longest = sorted.empty() ? 0 : sorted.back();
  // For 250 gaps this is index 247; the index stays below the size for any non-empty list.
  const double p99 = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
  std::printf("workbook: %d fixtures, %zu records loaded, status: %s\n", fixtures, records,
              app->status_var.toStdString().c_str());
  std::printf("load from the button to the end of busy: %.0f ms, %zu ticks of 10 ms\n", elapsed_ms,
              gaps.size());
  std::printf(
      "UI thread: longest gap between ticks %.1f ms, 99th percentile %.1f ms (target <= 100 ms)\n",
      longest, p99);

  // The window goes while QApplication still exists, and before its APPDATA folder is deleted. The
  // error code keeps a failed removal from throwing.
  app.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return longest <= 100.0 ? 0 : 1;
}
