#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "console/console.h"
#include "patch/console_check.h"
#include "patch/patch.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "runs/run_guard.h"
#include "runs/runs.h"

namespace plexaro::runs {

namespace {

// The file that console::kImportCommand imports.
constexpr const char* kPatchFileName = "generated_patch.xml";
constexpr const char* kPatchCheckWarningTitle = "Import 未確認";

// Logs the check; false when fixtures are missing or differ, or the listing cannot be read: an
// import is done only when the console's own patch list shows it.
bool report_patch_check(RunHost& host, const std::optional<patch::ConsoleCheck>& check) {
  if (!check) {
    host.print(patch::kListingUnreadableLine);
    return false;
  }
  const std::vector<std::string> lines = patch::patch_check_lines(*check);
  for (const auto& line : lines) host.print(line);
  if (check->confirmed()) return true;
  std::string message;
  for (const auto& line : lines) message += (message.empty() ? "" : "\n") + line;
  host.show_warning(kPatchCheckWarningTitle, message);
  return false;
}

}  // namespace

void import_worker(RunHost& host, const FieldSnapshot& snapshot) {
  detail::run_guarded(host, detail::kRunFailed, [&] {
    host.set_busy(true, "⏳ XML生成・Import中...");
    const WorkingData::Snapshot data = host.working_data().snapshot();
    const std::string document = patch::build_xml(data.records, data.type_matches);

    // An empty folder text fails here, before any file or connection is made. Not every
    // standard library refuses an empty path by itself, so it is refused the same way here.
    const std::filesystem::path folder = platform::folder_path_from_text(snapshot.importexport_dir);
    if (folder.empty()) {
      throw std::filesystem::filesystem_error("cannot create directories", folder,
                                              std::make_error_code(std::errc::invalid_argument));
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path output = folder / kPatchFileName;
    platform::write_file_atomically(output, platform::with_platform_line_ends(document));
    host.print("\nXMLを生成しました: " + platform::utf8_from_path(output));

    const std::int64_t port = read_port(snapshot.port);
    const auto listing =
        console::import_patch_file(snapshot.host, port, snapshot.username, snapshot.password,
                                   patch::read_back_commands(data.records, data.type_matches),
                                   detail::log_to(host), host.time_scale());

    std::optional<patch::ConsoleCheck> check;
    if (listing) check = patch::check_console_patch(data.records, data.type_matches, *listing);
    const bool confirmed = report_patch_check(host, check);
    host.print("\nImport処理が完了しました。");
    host.set_busy(false, confirmed ? "✅ Import 完了" : "⚠ Import 未確認");
  });
}

}  // namespace plexaro::runs
