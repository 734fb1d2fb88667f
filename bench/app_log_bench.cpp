// How long the log drain holds the UI thread for a burst: 100,000 messages written from four
// threads, then one drain pass into the (shown, offscreen) log view. The pass must stay under
// 250 ms; the program prints the figure and exits non-zero where it is over.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/credential_store.h"
#include "app/ma2_gui_app.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  namespace fs = std::filesystem;
  const fs::path appdata =
      fs::temp_directory_path() / ("plexaro-log-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(appdata);
  qputenv("APPDATA", QByteArray::fromStdString(appdata.string()));

  QApplication application(argc, argv);
  plexaro::app::MA2GuiApp app(1.0, std::make_unique<plexaro::app::InMemoryCredentialStore>());
  app.root->show();
  QApplication::processEvents();

  constexpr int kThreads = 4;
  constexpr int kMessages = 100000;
  int worst_ms = 0;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> writers;
    const auto write_start = std::chrono::steady_clock::now();
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&app, t, round] {
        for (int i = 0; i < kMessages / kThreads; ++i) {
          app.print("round " + std::to_string(round) + " thread " + std::to_string(t) +
                    " message " + std::to_string(i) + ": 'Spot' -> 名称完全一致 [No.12 Mac Aura]");
        }
      });
    }
    for (auto& w : writers) w.join();
    const double write_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - write_start)
            .count();

    QElapsedTimer drain;
    drain.start();
    app._poll_log_queue();
    const qint64 drain_ms = drain.elapsed();
    // The repaint that follows is the UI thread's too.
    QElapsedTimer paint;
    paint.start();
    QApplication::processEvents();
    const qint64 paint_ms = paint.elapsed();
    worst_ms = std::max<int>(worst_ms, static_cast<int>(drain_ms + paint_ms));
    std::printf(
        "round %d: wrote %d messages from %d threads in %.1f ms; drain pass %lld ms, "
        "then repaint %lld ms; log view now %d paragraphs\n",
        round, kMessages, kThreads, write_ms, static_cast<long long>(drain_ms),
        static_cast<long long>(paint_ms), app.log_text->blockCount());
  }
  std::error_code ec;
  fs::remove_all(appdata, ec);
  std::printf("worst UI-thread block: %d ms (limit 250 ms): %s\n", worst_ms,
              worst_ms <= 250 ? "ok" : "OVER");
  std::fflush(stdout);
  std::quick_exit(worst_ms <= 250 ? 0 : 1);
}
