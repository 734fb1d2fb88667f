// The type question with a large console library: how long the UI thread is held while the
// choice dialog opens with N options (default 168,000), and how long each keystroke of a filter
// text takes to narrow the list (and clearing it to widen it again). A run's thread asks through
// the window's run host (ask_choice) as the match step does; a 5 ms timer on the UI thread
// measures the longest gap between its ticks, and the time from the question to the dialog drawn
// on screen is reported. Best of ROUNDS (default 3).
//
//   bench_app_choice [options] [rounds]      (offscreen unless QT_QPA_PLATFORM says otherwise)
//
// Target: no gap above 100 ms, opening or filtering.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/credential_store.h"
#include "app/ma2_gui_app.h"

namespace fs = std::filesystem;
using plexaro::app::MA2GuiApp;

namespace {

struct Round {
  double open_ms = 0;         // question asked -> dialog shown and painted
  double open_gap_ms = 0;     // longest UI-thread gap while it opened
  double filter_ms = -1;      // slowest keystroke: text set -> list narrowed and painted (-1: no
                              // filter)
  double filter_gap_ms = -1;  // longest UI-thread gap while typing
  int shown_after_filter = -1;
};

// Runs an event loop until done() holds; returns the longest gap between 5 ms ticks. A loop of
// its own: quitting the application's would close every window, the dialog included.
template <class Done>
double longest_gap_until(QApplication&, Done done) {
  QEventLoop loop;
  QElapsedTimer since_tick;
  double longest = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
    since_tick.restart();
    if (done()) loop.quit();
  });
  since_tick.start();
  ticker.start(5);
  loop.exec();
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int count = argc > 1 ? std::atoi(argv[1]) : 168000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  QApplication application(argc, argv);
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("plexaro-choice-" + std::to_string(rd()));
  fs::create_directories(dir);
  qputenv("APPDATA", QByteArray::fromStdString(dir.string()));

  // Option texts as the match step makes them, a few of them Japanese.
  std::vector<std::string> options;
  options.reserve(static_cast<std::size_t>(count) + 1);
  for (int i = 1; i <= count; ++i) {
    const bool japanese = i % 50 == 0;
    options.push_back("No." + std::to_string(i) + " " +
                      (japanese ? "ムービングスポット " : "Zeta Spot ") + std::to_string(i % 997) +
                      " / " + (i % 3 ? "Acme" : "光学機器") + " / Mode " + std::to_string(i % 7) +
                      " / " + std::to_string(i % 40 + 1) + "ch");
  }
  options.push_back("(スキップ)");

  auto app =
      std::make_unique<MA2GuiApp>(0.02, std::make_unique<plexaro::app::InMemoryCredentialStore>());
  app->root->show();

  std::vector<Round> results;
  for (int r = 0; r < rounds; ++r) {
    Round round;
    QElapsedTimer clock;
    clock.start();
    auto answer = std::async(std::launch::async, [&] {
      return app->run_host().ask_choice("'Zeta' に対応するMA2のFixture Typeを選んでください",
                                        options);
    });
    QDialog* dialog = nullptr;
    round.open_gap_ms = longest_gap_until(application, [&] {
      for (QDialog* d : app->root->findChildren<QDialog*>("choice_dialog")) {
        if (d->isVisible()) dialog = d;
      }
      return dialog != nullptr;
    });
    if (dialog == nullptr) {
      std::fprintf(stderr, "the choice dialog did not open\n");
      return 2;
    }
    (void)dialog->grab();
    round.open_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    auto* view = dialog->findChild<QAbstractItemView*>("choice_list");
    if (auto* filter = dialog->findChild<QLineEdit*>("choice_filter")) {
      // Typed a character at a time, full-width letters and Japanese among them, then cleared:
      // each step is the field's text changed, the list narrowed (or widened) and painted.
      const QString typed = QStringLiteral("光学 ｍｏｄｅ ３");
      QStringList steps;
      for (qsizetype i = 1; i <= typed.size(); ++i) steps.push_back(typed.left(i));
      steps.push_back(QString());
      qsizetype next = 0;
      round.filter_ms = 0;
      round.filter_gap_ms = longest_gap_until(application, [&] {
        if (next == steps.size()) return true;
        QElapsedTimer step;
        step.start();
        filter->setText(steps[next]);
        (void)dialog->grab();
        round.filter_ms = std::max(round.filter_ms, static_cast<double>(step.nsecsElapsed()) / 1e6);
        if (next == steps.size() - 2) round.shown_after_filter = view->model()->rowCount();
        ++next;
        return false;
      });
    }
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    dialog->findChild<QPushButton*>("ok_button")->click();
    longest_gap_until(application, [&] {
      return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    answer.get();
    results.push_back(round);
    std::printf(
        "round %d: open %.0f ms (longest UI gap %.0f ms); slowest keystroke %.0f ms (longest UI "
        "gap %.0f ms), %d rows left\n",
        r + 1, round.open_ms, round.open_gap_ms, round.filter_ms, round.filter_gap_ms,
        round.shown_after_filter);
  }
  const auto best = *std::min_element(results.begin(), results.end(), [](auto& a, auto& b) {
    return std::max(a.open_gap_ms, a.filter_gap_ms) < std::max(b.open_gap_ms, b.filter_gap_ms);
  });
  std::printf(
      "%d options, best round: opens in %.0f ms, longest UI gap %.0f ms; slowest keystroke %.0f "
      "ms, longest UI gap %.0f ms (target: gaps <= 100 ms)\n",
      count, best.open_ms, best.open_gap_ms, best.filter_ms, best.filter_gap_ms);
  app.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return best.open_gap_ms <= 100.0 && best.filter_gap_ms <= 100.0 ? 0 : 1;
}
