// The patch PDF of 100,000 fixtures over 200 universes (a tidy rig with Japanese positions and
// a clash in a thousand): how long patch_pdf takes, its pages and bytes; then "PDFで保存" from
// the check window, with a 10 ms timer ticking on the UI thread for the whole save, and the
// longest gap between two ticks. Target: no gap above 100 ms, since the PDF is made in a run.
//   bench_patch_pdf [FOLDER]   (offscreen unless QT_QPA_PLATFORM says otherwise; default
//                               folder: a fresh temporary one, removed afterwards)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/patch_pdf.h"
#include "app/preflight_window.h"
#include "patch/preflight.h"

namespace {

namespace fs = std::filesystem;
using plexaro::addresslist::AddressRecord;

constexpr int kFixtures = 100000;
constexpr int kUniverses = 200;
constexpr int kTypes = 20;

std::vector<AddressRecord> rig() {
  const char* positions[] = {"FOH", "1st Truss", "上手タワー", "床置き"};
  std::vector<AddressRecord> records;
  records.reserve(kFixtures);
  const int per_universe = kFixtures / kUniverses;
  for (int i = 0; i < kFixtures; ++i) {
    AddressRecord r;
    r.type_name = "Type " + std::to_string((i / 50) % kTypes);
    r.fixture_id = i + 1;
    r.fixture_name_raw = r.type_name + " (1ch) " + std::to_string(r.fixture_id);
    r.channel_count = 1;
    r.universe = 1 + i / per_universe;
    r.address = 1 + i % per_universe;
    if (i % 1000 == 999) r.address -= 1;
    r.position = positions[(i / 25) % 4];
    records.push_back(std::move(r));
  }
  return records;
}

plexaro::console::TypeMatches matches() {
  plexaro::console::TypeMatches m;
  for (int t = 0; t < kTypes; ++t) {
    plexaro::console::FixtureTypeEntry e;
    e.No = t + 1;
    e.LongName = "Type " + std::to_string(t);
    e.Mode = "Mode 1";
    e.DMXFootprint = "1";
    m["Type " + std::to_string(t)] = e;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const bool own_folder = argc < 2;
  const fs::path folder =
      own_folder ? fs::temp_directory_path() / ("bench_patch_pdf_" + std::to_string(::getpid()))
                 : fs::path(argv[1]);
  fs::create_directories(folder);

  const auto records = rig();
  const auto type_matches = matches();
  const auto report = plexaro::patch::check_patch(records, type_matches, {});
  plexaro::app::PatchPdfInput input;
  input.workbook_name = QStringLiteral("rig.xlsx");
  input.date = QDate(2026, 12, 31);
  input.report = &report;
  input.records = &records;
  input.type_matches = &type_matches;
  int pages = 0;
  const auto start = std::chrono::steady_clock::now();
  const QByteArray bytes = plexaro::app::patch_pdf(input, &pages);
  const double pdf_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("patch_pdf:  %d fixtures, %zu universes: %d pages, %lld bytes, %.2f s\n", kFixtures,
              report.universes.size(), pages, static_cast<long long>(bytes.size()), pdf_s);

  plexaro::app::PreflightWindow window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.resize(1280, 780);
  window.show();
  window.start_check(records, type_matches, {});
  while (!window.has_report()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

  const QString path = QString::fromStdString((folder / "rig.pdf").string());
  const QString done = QStringLiteral("保存しました: %1").arg(QDir::toNativeSeparators(path));
  auto* detail = window.findChild<QLabel*>("preflight_detail");
  QElapsedTimer since_tick, whole;
  qint64 worst = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    worst = std::max(worst, since_tick.restart());
    if (detail->text() == done) application.quit();
    if (whole.elapsed() > 600000) application.exit(1);
  });
  since_tick.start();
  whole.start();
  ticker.start(10);
  if (!window.start_paperwork_save(path, true)) return 1;
  const int rc = application.exec();
  std::printf("PDFで保存:  %.2f s in all; longest UI-thread gap %lld ms (target <= 100 ms)\n",
              static_cast<double>(whole.elapsed()) / 1000.0, static_cast<long long>(worst));
  if (own_folder) fs::remove_all(folder);
  return rc == 0 && worst <= 100 ? 0 : 1;
}
