#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "console/console.h"
#include "patch/patch.h"
#include "runs/console_check.h"
#include "runs/platform_files.h"
#include "runs/run_guard.h"
#include "runs/runs.h"

namespace plexaro::runs {

namespace {

constexpr const char* kPatchFileName = "generated_patch.xml";
// Fixed text: nothing from the workbook or the settings enters a command the console runs.
constexpr const char* kImportCommand = "Import \"generated_patch\" At Layers";
constexpr const char* kPatchCheckWarningTitle = "Import 未確認";

void send_logged(RunHost& host, console::ConsoleConnection& conn, const std::string& command) {
  host.print("送信: " + command);
  console::send_line(conn, command);
  console::pause(conn, console::pacing::kImportStepPause);
  host.print(console::recv_all(conn, console::pacing::kImportStepWait));
}

// Logs the check; false when fixtures are missing or differ. A listing that cannot be read
// leaves the import as done, unconfirmed.
bool report_patch_check(RunHost& host, const std::optional<ConsoleCheck>& check) {
  if (!check) {
    host.print(kListingUnreadableLine);
    return true;
  }
  const std::vector<std::string> lines = patch_check_lines(*check);
  for (const auto& line : lines) host.print(line);
  if (check->confirmed()) return true;
  std::string message;
  for (const auto& line : lines) message += (message.empty() ? "" : "\n") + line;
  host.show_warning(kPatchCheckWarningTitle, message);
  return false;
}

}  // namespace

void import_worker(RunHost& host, const FieldSnapshot& snapshot) {
  detail::run_guarded(host, {"⚠ 接続エラー", "⚠ エラー発生"}, [&] {
    host.set_busy(true, "⏳ XML生成・Import中...");
    const auto [records, matches] = host.working_data().records_and_matches();
    const std::string document = patch::build_xml(records, matches);

    // An empty folder text fails here, before any file or connection is made. Not every
    // standard library refuses an empty path by itself, so it is refused the same way here.
    const std::filesystem::path folder = detail::folder_path_from_text(snapshot.importexport_dir);
    if (folder.empty()) {
      throw std::filesystem::filesystem_error("cannot create directories", folder,
                                              std::make_error_code(std::errc::invalid_argument));
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path output = folder / kPatchFileName;
    write_file_atomically(output, detail::with_platform_line_ends(document));
    host.print("\nXMLを生成しました: " + detail::path_text(output));

    const std::int64_t port = read_port(snapshot.port);
    console::ConsoleConnection conn = console::ma2_connect_and_login(
        snapshot.host, port, snapshot.username, snapshot.password, host.time_scale());
    send_logged(host, conn, "CD EditSetup");
    send_logged(host, conn, "SelectDrive 1");
    send_logged(host, conn, kImportCommand);
    console::send_line(conn, "CD Root");
    console::pause(conn, console::pacing::kImportRootPause);
    console::recv_all(conn, console::pacing::kImportRootWait);
    // The console's answers to the commands do not tell whether it patched anything: its own
    // patch list does.
    console::send_line(conn, "List Fixture");
    console::pause(conn, console::pacing::kImportListPause);
    const std::string listing = console::recv_whole_reply(conn, console::pacing::kImportListWait);
    conn.close();

    const bool confirmed = report_patch_check(host, check_console_patch(records, matches, listing));
    host.print("\nImport処理が完了しました。");
    host.set_busy(false, confirmed ? "✅ Import 完了" : "⚠ Import 未確認");
  });
}

}  // namespace plexaro::runs
