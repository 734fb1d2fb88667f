/*
 * Loads the fixture workbook and pairs its types with the console's, as one guarded run. The
 * chosen format decides whether the records are read directly or after questions about the header
 * row and the columns; either way they go into the shared WorkingData, which carries them from
 * step to step. IDs are then resolved, the match step fills in the type matches, and the result
 * table gets a text for each type. The order matters: each step reads what the one before it
 * stored, and a load that yields no records ends the run before the console is contacted.
 */
#include <array>
#include <vector>

#include "addresslist/address_list.h"
#include "runs/match_step.h"
#include "runs/run_guard.h"
#include "runs/runs.h"
#include "text/text.h"

namespace plexaro::runs {

namespace {

using addresslist::AddressRecord;

constexpr const char* kNoColumn = "(なし)";
// The parts inflate on a helper thread while the run's thread reads them (bench/README.md).
constexpr addresslist::xlsx::ReadOptions kReadOptions{.inflate_ahead = true};

std::vector<AddressRecord> read_simple(RunHost& host, const std::string& path) {
  host.print("\nシンプル形式として読み込みます: " + path);
  // One opening and one reading of the workbook for the preview, the labels and the records.
  const addresslist::FirstSheet first = addresslist::read_first_sheet(path, kReadOptions);

  const auto preview = addresslist::read_preview(first.sheet, 8);
  host.print("---- 先頭数行のプレビュー ----");
  for (std::size_t i = 0; i < preview.size(); ++i) {
    std::vector<std::string> cells;
    cells.reserve(preview[i].size());
    // A cell without a value still takes its place in the printed row, so the columns after it do
    // not shift.
    for (const auto& cell : preview[i]) cells.push_back(cell ? *cell : "nan");
    host.print("[行 " + std::to_string(i) + "] " + text::list_text(cells));
  }

  // Asked only after the preview is logged, so that the user can look the row up there; the
  // preview counts its rows from 0.
  const std::int64_t header_row = host.ask_integer("ヘッダー行", "ヘッダー(列名)の行番号は?", 0);
  std::vector<std::string> options =
      addresslist::read_column_labels(first.sheet, first.name, header_row);
  options.push_back(kNoColumn);

  addresslist::ColumnMapping mapping;
  // Each question points at the mapping field it fills, so the loop below writes the answers
  // straight into mapping.
  const std::array<std::pair<const char*, std::optional<std::string>*>, 5> questions{{
      {"Fixture名の列", &mapping.fixture_name},
      {"Fixture IDの列", &mapping.fixture_id},
      {"Universeの列", &mapping.universe},
      {"Addressの列", &mapping.address},
      {"設置場所の列(任意)", &mapping.position},
  }};
  // No answer leaves the field untouched. With four labels the no-column entry sits at position 4:
  // choosing 1 stores the second label, choosing 4 stores nothing.
  for (const auto& [label, key] : questions) {
    const std::optional<std::size_t> chosen =
        host.ask_choice(std::string(label) + "を選んでください", options);
    // Compared as text, so a column whose label reads (なし) itself also means none.
    if (chosen && *chosen < options.size() && options[*chosen] != kNoColumn) {
      *key = options[*chosen];
    }
  }
  return addresslist::read_address_list_simple(first.sheet, first.name, header_row, mapping);
}

// The load step: replaces records with what was read, or empties them after a failure.
void load_excel(RunHost& host, const FieldSnapshot& snapshot) {
  WorkingData& data = host.working_data();
  const std::string& path = snapshot.excel_path;
  try {
    std::vector<AddressRecord> records;
    if (snapshot.format == "tamsa") {
      host.print("\nTamsa形式として読み込みます: " + path);
      records =
          addresslist::read_address_list_tamsa(path, addresslist::kTamsaSheetName, kReadOptions)
              .records;
    } else {
      records = read_simple(host, path);
    }

    // The groups and the total are taken before set_records, because records is moved away there
    // and the log lines below still need both.
    const std::vector<addresslist::TypeGroup> types = addresslist::group_by_type(records);
    const std::size_t total = records.size();
    data.set_records(std::move(records), path);

    host.print("\n合計 " + std::to_string(total) + " 件のFixtureを読み取りました。");
    host.print("==== 機材種類ごとの台数 ====");
    for (const addresslist::TypeGroup& type : types)
      host.print(type.type_name + ": " + std::to_string(type.members.size()) + "台");
  } catch (const std::exception& e) {
    host.print(detail::error_line(e));
    data.set_records({});
  }
}

}  // namespace

void load_and_match_worker(RunHost& host, const FieldSnapshot& snapshot) {
  detail::run_guarded(host, detail::kRunFailed, [&] {
    WorkingData& data = host.working_data();
    host.set_busy(true, "⏳ Excel読み込み中...");
    load_excel(host, snapshot);

    // load_excel reports only through the working data, so a failed read and a workbook without
    // fixtures both arrive here as an empty list.
    std::vector<AddressRecord> records = data.records();
    if (records.empty()) {
      host.print("読み込めたFixtureが0件のため、処理を中止します。");
      host.set_busy(false, "");
      return;
    }
    auto [resolved, warnings] =
        addresslist::resolve_fixture_ids(std::move(records), detail::log_to(host));
    data.set_records_and_warnings(std::move(resolved), std::move(warnings));
    host.refresh_tree_counts();

    host.set_busy(true, "⏳ MA2と照合中...");
    const detail::MatchStepResult step = detail::match_step(host, snapshot);
    const std::optional<std::string>& failure = step.failure;

    const console::TypeMatches matches = data.type_matches();
    if (matches.empty()) host.print("照合が1件も成立しませんでした。");
    for (const std::string& type_name : host.tree_type_names()) {
      // A failed match step leaves no matches, so every row then gets the skipped text instead of
      // a result from an earlier run.
      host.update_tree_match(type_name,
                             match_text(matches, type_name, step.remembered.count(type_name) != 0));
    }
    host.print("\n読み込み・照合が完了しました。準備ができたら「Import実行」を押してください。");
    // A failed match step is no success, so the status says how it failed.
    host.set_busy(false, failure.value_or("✅ 読み込み・照合 完了"));

    // Read back from the working data, since the local warnings were moved into it above.
    const addresslist::IdWarnings id_warnings = data.id_warnings();
    if (!id_warnings.empty()) host.show_warning("⚠ ID重複の警告", id_warning_message(id_warnings));
  });
}

}  // namespace plexaro::runs
