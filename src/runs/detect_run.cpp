/*
 * Asks the console for its importexport folder and posts it to the window, all inside run_guarded,
 * so a failure also ends the busy state.
 */
#include "console/console.h"
#include "runs/run_guard.h"
#include "runs/runs.h"

namespace plexaro::runs {

void auto_detect_dir_worker(RunHost& host, const FieldSnapshot& snapshot) {
  // The connection status is this run's own, while other failures use the shared text.
  detail::run_guarded(host, {"⚠ 検出失敗", detail::kRunFailed.other}, [&] {
    host.set_busy(true, "⏳ MA2からimportexportフォルダを検出中...");
    const std::int64_t port = read_port(snapshot.port);
    const std::string folder = console::fetch_importexport_dir(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    host.set_importexport_dir(folder);
    host.print("\nimportexportフォルダを自動検出しました: " + folder);
    host.set_busy(false, "✅ 自動検出 完了");
  });
}

}  // namespace plexaro::runs
