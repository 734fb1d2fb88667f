// The button handlers, the result table and the settings save.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTreeWidget>

#include <system_error>

#include "app/ma2_gui_app.h"
#include "app/preflight_window.h"
#include "app/result_table.h"
#include "app/ui_helpers.h"
#include "platform/platform.h"
#include "runs/runs.h"
#include "settings/type_choices.h"
#include "text/text.h"

namespace plexaro::app {
namespace fs = std::filesystem;

namespace {
const QString kErrorTitle = QStringLiteral("エラー");
}

void MA2GuiApp::_show_message_box(MessageBoxKind kind, const QString& title, const QString& text) {
  if (message_box_hook) {
    message_box_hook(kind, title, text);
    return;
  }
  if (kind == MessageBoxKind::Error) {
    QMessageBox::critical(root.get(), title, text);
  } else {
    QMessageBox::information(root.get(), title, text);
  }
}

bool MA2GuiApp::_ask_confirmation(const QString& title, const QString& text) {
  if (confirm_hook) return confirm_hook(title, text);
  return QMessageBox::question(root.get(), title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<fs::path> MA2GuiApp::type_choices_file() const {
  return user_folder_ / settings::kTypeChoicesFileName;
}

void MA2GuiApp::_on_clear_type_choices() {
  const fs::path file = *type_choices_file();
  settings::LoadedTypeChoices loaded = settings::load_type_choices(file);
  if (!loaded.notice.empty()) print(loaded.notice);
  if (loaded.choices.empty()) {
    print("記憶した対応はありません。");
    return;
  }
  if (!_ask_confirmation(QStringLiteral("確認"),
                         QStringLiteral("記憶した機材タイプの対応 %1 件を消去しますか?\n"
                                        "消去すると、次回の読み込み・照合で改めて質問します。")
                             .arg(loaded.choices.size()))) {
    return;
  }
  try {
    const settings::ClearedTypeChoices cleared = settings::clear_type_choices(file);
    if (!cleared.notice.empty()) print(cleared.notice);
    print("記憶した対応を " + std::to_string(cleared.forgotten) + " 件消去しました。");
  } catch (const std::exception& e) {
    _show_message_box(MessageBoxKind::Error, kErrorTitle,
                      QStringLiteral("記憶した対応を消去できませんでした: %1").arg(qs(e.what())));
  }
}

void MA2GuiApp::_start_run(void (*run)(runs::RunHost&, const runs::FieldSnapshot&)) {
  runs_.start([this, run, snapshot = _take_snapshot()] { run(run_host_, snapshot); });
}

void MA2GuiApp::_on_auto_detect_dir() { _start_run(&runs::auto_detect_dir_worker); }

void MA2GuiApp::_on_load_and_match() {
  const QString path = excel_path->text();
  std::error_code ec;
  if (path.isEmpty() || !fs::exists(to_path(path), ec)) {
    _show_message_box(MessageBoxKind::Error, kErrorTitle,
                      QStringLiteral("有効なExcelファイルを選択してください。"));
    return;
  }
  _start_run(&runs::load_and_match_worker);
}

void MA2GuiApp::_on_import() {
  // A load that failed after a matched one leaves its matches but no records: importing then
  // would send the console an empty patch and call it done.
  if (!working_.has_records_and_matches()) {
    _show_message_box(MessageBoxKind::Error, kErrorTitle,
                      QStringLiteral("先にMA突き合わせを行ってください。"));
    return;
  }
  _start_run(&runs::import_worker);
}

void MA2GuiApp::_on_create_groups() {
  if (!working_.has_records()) {
    _show_message_box(MessageBoxKind::Error, kErrorTitle,
                      QStringLiteral("先にExcel読み込み・Importを行ってください。"));
    return;
  }
  _start_run(&runs::create_groups_worker);
}

void MA2GuiApp::_on_preflight() {
  auto data = working_.snapshot();
  if (data.records.empty()) {
    _show_message_box(MessageBoxKind::Error, kErrorTitle,
                      QStringLiteral("先にExcelを読み込んでください。"));
    return;
  }
  // A window of its own that deletes itself on close; the check runs on a background thread.
  auto* window = new PreflightWindow(root.get(), &runs_);
  window->set_console_access([this] { return _take_snapshot(); }, time_scale_);
  window->set_workbook_path(qs(data.workbook_path));
  _center_window(window, 1280, 780);
  window->show();
  window->start_check(std::move(data.records), std::move(data.type_matches),
                      std::move(data.id_warnings));
}

QString MA2GuiApp::_workbook_dialog_folder() const {
  const QString last = excel_path->text().trimmed();
  if (!last.isEmpty()) {
    const QDir folder = QFileInfo(last).absoluteDir();
    if (folder.exists()) return QDir::toNativeSeparators(folder.absolutePath());
  }
  return QDir::toNativeSeparators(
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Qt's dialogs answer with forward slashes; the fields show paths as Windows writes them.
void MA2GuiApp::_browse_file() {
  const QString chosen =
      QFileDialog::getOpenFileName(root.get(), QString(), _workbook_dialog_folder(),
                                   QStringLiteral("Excel files (*.xlsx *.xls)"));
  if (!chosen.isEmpty()) excel_path->setText(QDir::toNativeSeparators(chosen));
}

void MA2GuiApp::_browse_importexport_dir() {
  const QString chosen =
      QFileDialog::getExistingDirectory(root.get(), QString(), importexport_var->text());
  if (!chosen.isEmpty()) importexport_var->setText(QDir::toNativeSeparators(chosen));
}

void MA2GuiApp::_refresh_tree_counts() {
  const QColor warning_colour("#c00000");
  tree->clear();
  tree_keys_.clear();
  const auto data = working_.snapshot();
  for (TreeRow& row : tree_rows(data.records, data.id_warnings)) {
    auto* item = new QTreeWidgetItem(
        tree, QStringList{shown(row.label), qs(row.ch), qs(row.count), shown(row.match)});
    item->setToolTip(0, item->text(0));
    item->setToolTip(3, item->text(3));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    if (row.warning) {
      for (int c = 0; c < 4; ++c) item->setForeground(c, warning_colour);
    }
    // The key stays whole, beside the shown text: the match step finds the row by the full
    // type name.
    tree_keys_.push_back(std::move(row.key));
  }
}

void MA2GuiApp::_update_tree_match(const std::string& type_name, const std::string& match_text) {
  for (std::size_t i = 0; i < tree_keys_.size(); ++i) {
    if (tree_keys_[i] != type_name) continue;
    QTreeWidgetItem* item = tree->topLevelItem(static_cast<int>(i));
    // The column is narrower than most match texts: the tooltip shows the whole text.
    item->setText(3, shown(match_text_with_warning(match_text, type_name, working_.id_warnings())));
    item->setToolTip(3, item->text(3));
    return;
  }
}

void MA2GuiApp::_save_config() {
  const std::optional<std::int64_t> port = _port_to_save();
  if (!port) return;
  const settings::AppConfig config = _config_from_fields(*port);
  config_data = config;
  QStringList problems;
  if (auto problem = _store_password(config.password)) problems.push_back(*problem);
  if (auto problem = _write_config_file(config)) problems.push_back(*problem);
  if (!problems.isEmpty()) {
    _report_save_problems(problems);
    return;
  }
  _show_message_box(MessageBoxKind::Information, QStringLiteral("保存完了"),
                    QStringLiteral("接続設定を保存しました。"));
}

// An empty field saves the default port; a text that is no whole number stops the save without
// a word.
std::optional<std::int64_t> MA2GuiApp::_port_to_save() const {
  const std::string port_text = u8(port_var->text());
  if (port_text.empty()) return settings::kDefaultPort;
  return text::parse_whole_number(port_text);
}

// The texts exactly as typed.
settings::AppConfig MA2GuiApp::_config_from_fields(std::int64_t port) const {
  settings::AppConfig config;
  config.host = u8(host_var->text());
  config.port = port;
  config.username = u8(user_var->text());
  config.password = u8(pass_var->text());
  config.importexport_dir = u8(importexport_var->text());
  return config;
}

// The password goes to the credential store only; where that fails it is not kept at all.
// The store is waited for at most kCredentialStoreLimit; the window keeps drawing meanwhile.
std::optional<QString> MA2GuiApp::_store_password(const std::string& password) {
  const std::optional<CredentialOutcome> stored =
      wait_for_store([this, &password](CredentialStore::Done done) {
        credential_store_->write_password(password, std::move(done));
      });
  const std::optional<std::string> store_error =
      stored ? stored->error : std::optional<std::string>("5秒以内に応答がありません");
  if (!store_error) return std::nullopt;
  return QStringLiteral(
             "パスワードを資格情報ストアに保存できませんでした: %1\n"
             "パスワードは平文では保存しません。")
      .arg(qs(*store_error));
}

// config.json, without the password.
std::optional<QString> MA2GuiApp::_write_config_file(const settings::AppConfig& config) {
  try {
    settings::save_app_config(user_folder_, config);
  } catch (const std::exception& e) {
    return QStringLiteral("設定ファイル %1 を保存できませんでした: %2")
        .arg(qs(platform::utf8_from_path(settings::config_file(user_folder_))), qs(e.what()));
  }
  return std::nullopt;
}

// Where only the password failed, the message says that the rest was saved.
void MA2GuiApp::_report_save_problems(QStringList problems) {
  if (problems.size() == 1 && problems.front().startsWith(QStringLiteral("パスワード"))) {
    problems.push_back(QStringLiteral("その他の接続設定は保存しました。"));
  }
  _show_message_box(MessageBoxKind::Error, kErrorTitle, problems.join(QStringLiteral("\n\n")));
}

}  // namespace plexaro::app
