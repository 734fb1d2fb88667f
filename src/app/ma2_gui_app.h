// MA2GuiApp: the one application object. It owns the main window with its fields, the result
// table and the log view, the settings, the log queue, the working data and the busy state, and
// the runs. Its runs, and those of the check windows it opens, belong to one RunOwner: the
// destructor tells them to stop at their next step and waits for them before anything they post
// to goes. A run never gets the window itself: it talks to it through the window's run host
// (window_run_host.h).
//
// Thread rules: the object lives on the UI thread, and every member whose name begins with an
// underscore runs there only, but for the blocking posts (_tree_type_names, _ask_integer,
// _ask_choice): they are called from a run's thread, wait for the UI thread, or until the runs
// are told to stop, and must never be called on it: a debug build aborts, a release build throws
// std::logic_error. print may be called from any thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/credential_store.h"
#include "app/log_sink.h"
#include "app/window_run_host.h"
#include "runs/run_host.h"
#include "runs/run_owner.h"
#include "runs/working_data.h"
#include "settings/app_config.h"

class QButtonGroup;
class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStyle;
class QTimer;
class QTreeWidget;
class QWidget;

namespace plexaro::app {

// The kinds of message box that the window shows.
enum class MessageBoxKind { Information, Error };

class MA2GuiApp : public QObject {
  Q_OBJECT

 public:
  // time_scale scales every pause and quiet wait of the console conversations (1.0 in the
  // program; tests pass a small value). A null credential_store means the system's store.
  explicit MA2GuiApp(double time_scale = 1.0,
                     std::unique_ptr<CredentialStore> credential_store = nullptr);
  ~MA2GuiApp() override;
  MA2GuiApp(const MA2GuiApp&) = delete;
  MA2GuiApp& operator=(const MA2GuiApp&) = delete;

  // What every run of the window gets as its RunHost.
  runs::RunHost& run_host() { return run_host_; }
  // The log sink; blank messages are dropped by the sink.
  void print(const std::string& message);
  runs::WorkingData& working_data() { return working_; }
  // Where the answers to type questions are remembered: type_choices.json in the user folder.
  std::optional<std::filesystem::path> type_choices_file() const;

  // ---- Handlers and internal operations (UI thread) ----
  void _on_auto_detect_dir();
  void _on_load_and_match();
  void _on_import();
  void _on_create_groups();
  void _on_preflight();
  void _on_clear_type_choices();
  void _save_config();
  void _browse_file();
  void _browse_importexport_dir();
  // Where the workbook dialog opens: the folder of the last workbook, else the user's documents.
  QString _workbook_dialog_folder() const;
  void _poll_log_queue();
  // Reads the password from the credential store off the UI thread, at most
  // kCredentialStoreLimit long; the field keeps its default until then.
  void _read_stored_password();
  // True once the store has answered the start-up read, or the limit has passed.
  bool password_settled() const { return password_settled_; }
  void _refresh_tree_counts();
  void _update_tree_match(const std::string& type_name, const std::string& match_text);
  void _set_busy(bool is_busy, const QString& message = {});
  void _show_processing_modal(const QString& message);
  void _hide_processing_modal();
  void _cancel_processing_modal();
  // Sizes and places win over the middle of the main window; 0 means the natural size.
  void _center_window(QWidget* win, int width = 0, int height = 0);
  // The blocking posts behind the run host's questions; they block the calling run.
  std::vector<std::string> _tree_type_names();
  std::int64_t _ask_integer(const std::string& title, const std::string& prompt,
                            std::int64_t initial_value = 0);
  std::optional<std::size_t> _ask_choice(const std::string& title,
                                         const std::vector<std::string>& options);
  void _show_warning_modal(const QString& title, const QString& message);

  // Every message box goes through here, so tests can answer it instead of a person.
  void _show_message_box(MessageBoxKind kind, const QString& title, const QString& text);
  std::function<void(MessageBoxKind, const QString&, const QString&)> message_box_hook;
  // A yes/no question; true for yes. Tests answer it through confirm_hook.
  bool _ask_confirmation(const QString& title, const QString& text);
  std::function<bool(const QString&, const QString&)> confirm_hook;

  // The field snapshot that a run takes when it starts.
  runs::FieldSnapshot _take_snapshot() const;
  // The layout choice: "simple" or "tamsa".
  QString format_var() const;

  // ---- Members named as the window's parts ----
  std::unique_ptr<QWidget> root;
  QLabel* status_label = nullptr;
  QString status_var;
  settings::AppConfig config_data;
  std::shared_ptr<LogQueue> log_queue;
  QLineEdit* host_var = nullptr;
  QLineEdit* port_var = nullptr;
  QLineEdit* user_var = nullptr;
  QLineEdit* pass_var = nullptr;
  QLineEdit* importexport_var = nullptr;
  QLineEdit* excel_path = nullptr;
  QRadioButton* format_simple = nullptr;
  QRadioButton* format_tamsa = nullptr;
  QPushButton* btn_load_match = nullptr;
  QPushButton* btn_import = nullptr;
  QPushButton* btn_create_groups = nullptr;
  // Not one of the busy-state buttons: the check only reads a copy of the working data.
  QPushButton* btn_preflight = nullptr;
  QPushButton* btn_clear_type_choices = nullptr;
  QTreeWidget* tree = nullptr;
  QPlainTextEdit* log_text = nullptr;
  QPointer<QDialog> processing_modal;

  const std::filesystem::path& user_folder() const { return user_folder_; }

 private:
  // The posting half of the window: it hands the runs' calls to the members above.
  friend class WindowRunHost;

  // Start-up, in the order the constructor takes them.
  void _make_user_folder(std::vector<std::string>& notices);
  void _build_main_window();
  void _build_reminder_line();
  void _build_status_label();
  std::string _load_settings(std::vector<std::string>& notices);
  void _send_output_to_log();
  void _build_ui();
  void _show_settings(const std::string& port_text);
  void _start_log_drain();
  // The frames of the window, top to bottom.
  QGroupBox* _build_connection_frame();
  QGroupBox* _build_file_frame();
  QGroupBox* _build_result_frame();
  QGroupBox* _build_action_frame();
  QGroupBox* _build_log_frame();
  // The steps of _save_config; each problem comes back as the text the error box shows.
  std::optional<std::int64_t> _port_to_save() const;
  settings::AppConfig _config_from_fields(std::int64_t port) const;
  std::optional<QString> _store_password(const std::string& password);
  std::optional<QString> _write_config_file(const settings::AppConfig& config);
  void _report_save_problems(QStringList problems);
  QLineEdit* _labeled_entry(QWidget* parent, QGridLayout* grid, const QString& label, int row,
                            int col, QChar show = QChar(), int width = 20, int colspan = 1);
  void _set_status(const QString& text);
  void _start_run(void (*run)(runs::RunHost&, const runs::FieldSnapshot&));
  // Hands fn to the UI thread; it runs there later, in posting order.
  void post(std::function<void()> fn);
  // Fails loudly where a blocking post is attempted on the UI thread.
  void require_run_thread(const char* what) const;

  double time_scale_;
  std::unique_ptr<CredentialStore> credential_store_;
  std::filesystem::path user_folder_;
  runs::WorkingData working_;
  std::unique_ptr<TextRedirector> redirector_;
  std::unique_ptr<StdoutToLog> stdout_to_log_;
  QButtonGroup* format_group_ = nullptr;
  QStyle* frame_style_ = nullptr;
  bool password_settled_ = false;
  // The type name of each row of tree, in row order (UI thread only).
  std::vector<std::string> tree_keys_;
  QTimer* poll_timer_ = nullptr;
  // Every run of the window and of its check windows; told to stop and waited for first thing
  // in the destructor, while everything the runs post to still stands.
  runs::RunOwner runs_;
  WindowRunHost run_host_{*this};
};

}  // namespace plexaro::app
