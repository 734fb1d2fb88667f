// Start-up and the layout of the main window.
#include "app/ma2_gui_app.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iostream>
#include <system_error>

#include "app/ui_helpers.h"
#include "platform/platform.h"
#include "text/text.h"

namespace plexaro::app {
namespace fs = std::filesystem;

namespace {

constexpr int kTreeRows = 6;
// The log must show at least ten lines at the initial 900 x 650 with every other frame whole;
// the room comes from the spacing around and inside the frames, never from their texts.
constexpr int kFrameGap = 1;
constexpr int kGridRowSpacing = 1;
constexpr int kFrameInnerBottom = 2;

fs::path work_out_user_folder() {
  std::optional<fs::path> appdata;
  if (qEnvironmentVariableIsSet("APPDATA")) appdata = to_path(qEnvironmentVariable("APPDATA"));
  return settings::user_folder_for(appdata, to_path(QDir::homePath()));
}

QGroupBox* frame(const QString& name, const QString& title, QStyle* style) {
  auto* box = new QGroupBox(title);
  box->setObjectName(name);
  box->setStyle(style);
  return box;
}

QPushButton* button(const QString& name, const QString& text) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  return b;
}

// The grid inside a frame: its columns keep their natural width, and the spare room goes to an
// empty last column.
void place_grid(QGridLayout* grid, int columns) {
  grid->setContentsMargins(5, 0, 5, kFrameInnerBottom);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(kGridRowSpacing);
  grid->setColumnStretch(columns, 1);
}

// The window's column of frames, made with the window.
QVBoxLayout* main_layout(QWidget* root) { return static_cast<QVBoxLayout*>(root->layout()); }

}  // namespace

MA2GuiApp::MA2GuiApp(double time_scale, std::unique_ptr<CredentialStore> credential_store)
    : time_scale_(time_scale),
      credential_store_(credential_store ? std::move(credential_store)
                                         : make_system_credential_store()) {
  // Start-up notices wait until the log can show them.
  std::vector<std::string> notices;
  _make_user_folder(notices);
  // This thread is the UI thread from here on.
  _build_main_window();
  _build_reminder_line();
  _build_status_label();
  const std::string port_text = _load_settings(notices);
  _send_output_to_log();
  _build_ui();
  _show_settings(port_text);
  for (const auto& notice : notices) print(notice);
  _read_stored_password();
  _start_log_drain();
}

// Where the folder cannot be made the window still opens; a save then reports the failure.
void MA2GuiApp::_make_user_folder(std::vector<std::string>& notices) {
  user_folder_ = work_out_user_folder();
  std::error_code ec;
  fs::create_directories(user_folder_, ec);
  if (ec)
    notices.push_back("ユーザーフォルダを作成できませんでした: " +
                      platform::utf8_from_path(user_folder_) + ": " + ec.message());
}

void MA2GuiApp::_build_main_window() {
  frame_style_ = new TitleOnBorderStyle;
  frame_style_->setParent(this);  // outlives root, whose frames use it
  root = std::make_unique<QWidget>();
  root->setObjectName("root");
  root->setWindowTitle(QStringLiteral("Plexaro - MA2 アドレス表 自動パッチツール"));
  root->resize(900, 650);
  auto* outer = new QVBoxLayout(root.get());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
}

void MA2GuiApp::_build_reminder_line() {
  auto* reminder =
      new QLabel(QStringLiteral("※ 事前にMA2onPCを起動し、Setup > Console > Global Settings > "
                                "Telnet を 'Login Enabled' にしてください"));
  reminder->setObjectName("reminder_label");
  set_text_colour(reminder, QColor("#a05a00"));
  add_with_margins(main_layout(root.get()), reminder, 10, 3, 10, 0);
}

// Placed with the run buttons (_build_file_frame): beside them it tells what the runs they
// start are doing, and a line of its own would cost the log one of its lines.
void MA2GuiApp::_build_status_label() {
  status_label = new QLabel;
  status_label->setObjectName("status_label");
  status_label->setFont(sized_font(10, true));
  set_text_colour(status_label, QColor("#0060c0"));
}

// Returns the port as the settings file spells it, for the port field.
std::string MA2GuiApp::_load_settings(std::vector<std::string>& notices) {
  settings::LoadedConfig loaded = settings::load_app_config(user_folder_);
  if (!loaded.notice.empty()) notices.push_back(loaded.notice);
  const settings::StoredConfig& stored = loaded.values;
  config_data.host = stored.host.value_or("");
  std::string port_text = stored.port_text.value_or(std::to_string(settings::kDefaultPort));
  config_data.port = text::parse_whole_number(port_text).value_or(settings::kDefaultPort);
  config_data.username = stored.username.value_or(settings::kDefaultUsername);
  config_data.importexport_dir = stored.importexport_dir.value_or("");
  // The password rule: the store's password wins where it holds one, but the store answers
  // later (_read_stored_password); until then the field shows the file's or the factory one.
  config_data.password =
      stored.password ? *stored.password
                      : settings::load_factory_password(
                            to_path(QCoreApplication::applicationDirPath()) / "defaults.json");
  return port_text;
}

// The log sink becomes the program's standard output.
void MA2GuiApp::_send_output_to_log() {
  log_queue = std::make_shared<LogQueue>();
  redirector_ = std::make_unique<TextRedirector>(log_queue);
  stdout_to_log_ = std::make_unique<StdoutToLog>(std::cout, *redirector_);
}

void MA2GuiApp::_show_settings(const std::string& port_text) {
  host_var->setText(qs(config_data.host));
  port_var->setText(qs(port_text));
  user_var->setText(qs(config_data.username));
  pass_var->setText(qs(config_data.password));
  importexport_var->setText(qs(config_data.importexport_dir));
}

void MA2GuiApp::_start_log_drain() {
  poll_timer_ = new QTimer(this);
  poll_timer_->setSingleShot(true);
  connect(poll_timer_, &QTimer::timeout, this, &MA2GuiApp::_poll_log_queue);
  _poll_log_queue();
}

MA2GuiApp::~MA2GuiApp() { runs_.stop_and_wait(); }

void MA2GuiApp::_read_stored_password() {
  static const std::string kNotRead = "資格情報ストアからパスワードを読み込めませんでした: ";
  // Whichever comes first, the answer or the limit, settles the field; an answer after the
  // limit is dropped, and one that comes while the user has typed a password keeps theirs.
  QPointer<MA2GuiApp> self(this);
  credential_store_->read_password([self](CredentialOutcome outcome) {
    if (!self || self->password_settled_) return;
    self->password_settled_ = true;
    if (outcome.error) {
      self->print(kNotRead + *outcome.error);
    } else if (outcome.password) {
      self->config_data.password = *outcome.password;
      if (!self->pass_var->isModified()) self->pass_var->setText(qs(*outcome.password));
    }
  });
  QTimer::singleShot(kCredentialStoreLimit, this, [this] {
    if (password_settled_) return;
    password_settled_ = true;
    print(kNotRead + "5秒以内に応答がありません");
  });
}

QLineEdit* MA2GuiApp::_labeled_entry(QWidget* parent, QGridLayout* grid, const QString& label,
                                     int row, int col, QChar show, int width, int colspan) {
  auto* caption = new QLabel(label, parent);
  grid->addWidget(caption, row, col, Qt::AlignLeft | Qt::AlignVCenter);
  auto* entry = new QLineEdit(parent);
  entry->setFixedWidth(width_for_chars(entry, width));
  if (!show.isNull()) {
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(show.unicode()));
  }
  grid->addWidget(entry, row, col + 1, 1, colspan, Qt::AlignLeft | Qt::AlignVCenter);
  return entry;
}

// The frames top to bottom; only the log grows with the window.
void MA2GuiApp::_build_ui() {
  QVBoxLayout* outer = main_layout(root.get());
  add_with_margins(outer, _build_connection_frame(), 10, kFrameGap, 10, kFrameGap);
  add_with_margins(outer, _build_file_frame(), 10, kFrameGap, 10, kFrameGap);
  add_with_margins(outer, _build_result_frame(), 10, kFrameGap, 10, kFrameGap);
  add_with_margins(outer, _build_action_frame(), 10, kFrameGap, 10, kFrameGap);
  add_with_margins(outer, _build_log_frame(), 10, kFrameGap, 10, kFrameGap, 1);
}

QGroupBox* MA2GuiApp::_build_connection_frame() {
  auto* conn_frame = frame("conn_frame", QStringLiteral("MA2onPC 接続設定"), frame_style_);
  auto* conn = new QGridLayout(conn_frame);
  place_grid(conn, 6);
  host_var = _labeled_entry(conn_frame, conn, QStringLiteral("IPアドレス"), 0, 0);
  port_var = _labeled_entry(conn_frame, conn, QStringLiteral("ポート"), 0, 2);
  user_var = _labeled_entry(conn_frame, conn, QStringLiteral("ユーザー名"), 1, 0);
  pass_var = _labeled_entry(conn_frame, conn, QStringLiteral("パスワード"), 1, 2, QChar('*'));
  importexport_var = _labeled_entry(conn_frame, conn, QStringLiteral("importexportフォルダ"), 2, 0,
                                    QChar(), 60, 3);
  host_var->setObjectName("host_var");
  port_var->setObjectName("port_var");
  user_var->setObjectName("user_var");
  pass_var->setObjectName("pass_var");
  importexport_var->setObjectName("importexport_var");
  auto* browse_dir = button("btn_browse_importexport_dir", QStringLiteral("フォルダを選択"));
  auto* detect = button("btn_auto_detect_dir", QStringLiteral("MA2から自動検出"));
  auto* save = button("btn_save_config", QStringLiteral("設定を保存"));
  conn->addWidget(browse_dir, 2, 4);
  conn->addWidget(detect, 2, 5);
  // Beside the password rather than on a row of its own: that row is worth a log line.
  conn->addWidget(save, 1, 4, Qt::AlignLeft);
  connect(browse_dir, &QPushButton::clicked, this, &MA2GuiApp::_browse_importexport_dir);
  connect(detect, &QPushButton::clicked, this, &MA2GuiApp::_on_auto_detect_dir);
  connect(save, &QPushButton::clicked, this, &MA2GuiApp::_save_config);
  return conn_frame;
}

// The workbook, its layout, and the run buttons with the status line beside them.
QGroupBox* MA2GuiApp::_build_file_frame() {
  auto* file_frame = frame("file_frame", QStringLiteral("アドレス表(Excel)"), frame_style_);
  auto* file = new QGridLayout(file_frame);
  place_grid(file, 2);
  excel_path = new QLineEdit(file_frame);
  excel_path->setObjectName("excel_path");
  excel_path->setFixedWidth(width_for_chars(excel_path, 70));
  auto* browse_file = button("btn_browse_file", QStringLiteral("ファイルを選択"));
  file->addWidget(excel_path, 0, 0, Qt::AlignLeft);
  file->addWidget(browse_file, 0, 1, Qt::AlignHCenter);
  connect(browse_file, &QPushButton::clicked, this, &MA2GuiApp::_browse_file);
  format_simple = new QRadioButton(QStringLiteral("シンプル形式(列マッピング)"), file_frame);
  format_simple->setObjectName("format_simple");
  format_tamsa = new QRadioButton(QStringLiteral("Tamsa形式(ユニバースブロック)"), file_frame);
  format_tamsa->setObjectName("format_tamsa");
  format_group_ = new QButtonGroup(this);
  format_group_->addButton(format_simple);
  format_group_->addButton(format_tamsa);
  format_simple->setChecked(true);
  file->addWidget(format_simple, 1, 0, Qt::AlignLeft);
  file->addWidget(format_tamsa, 1, 1, Qt::AlignLeft);

  auto* button_row = new QWidget(file_frame);
  button_row->setObjectName("button_row");
  auto* row = new QHBoxLayout(button_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  btn_load_match = button("btn_load_match", QStringLiteral("読み込み・照合"));
  auto* arrow = new QLabel(QStringLiteral("→"));
  arrow->setFont(sized_font(12, true));
  btn_import = button("btn_import", QStringLiteral("Import実行"));
  add_with_margins(row, btn_load_match, 5, 0, 2, 0);
  add_with_margins(row, arrow, 2, 0, 2, 0);
  add_with_margins(row, btn_import, 2, 0, 5, 0);
  add_with_margins(row, status_label, 10, 0, 5, 0, 1);
  file->addWidget(button_row, 2, 0, 1, 3);
  connect(btn_load_match, &QPushButton::clicked, this, &MA2GuiApp::_on_load_and_match);
  connect(btn_import, &QPushButton::clicked, this, &MA2GuiApp::_on_import);
  return file_frame;
}

// One row per fixture type, always six rows high.
QGroupBox* MA2GuiApp::_build_result_frame() {
  auto* result_frame = frame("result_frame", QStringLiteral("読み込み結果"), frame_style_);
  auto* result = new QVBoxLayout(result_frame);
  result->setContentsMargins(5, 0, 5, kFrameInnerBottom);
  tree = new QTreeWidget(result_frame);
  tree->setObjectName("tree");
  tree->setColumnCount(4);
  tree->setHeaderLabels({QStringLiteral("機材名(Excel)"), QStringLiteral("ch数(Excel)"),
                         QStringLiteral("台数"), QStringLiteral("照合")});
  const int widths[] = {200, 80, 80, 430};
  for (int c = 0; c < 4; ++c) tree->setColumnWidth(c, widths[c]);
  tree->setRootIsDecorated(false);
  // Six rows show; the bar tells that more follow.
  tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    // The probe holds the tallest glyphs a row shows (the warning sign, Japanese text), so six
    // real rows fit whatever fonts the platform picks for them.
    auto* probe = new QTreeWidgetItem(tree, QStringList{QStringLiteral("⚠ 機材Mg")});
    const int row_height = tallest_row_height(tree, 1);
    delete probe;
    // Every row that tall, so the table shows six rows, no more and no fewer.
    tree->setItemDelegate(new FixedRowHeightDelegate(row_height, tree));
    tree->setFixedHeight(tree->header()->sizeHint().height() + kTreeRows * row_height +
                         2 * tree->frameWidth());
  }
  result->addWidget(tree);
  return result_frame;
}

// The optional operations.
QGroupBox* MA2GuiApp::_build_action_frame() {
  auto* action_frame = frame("action_frame", QStringLiteral("任意の追加操作"), frame_style_);
  auto* action = new QGridLayout(action_frame);
  place_grid(action, 3);
  btn_create_groups = button("btn_create_groups", QStringLiteral("Group自動作成"));
  action->addWidget(btn_create_groups, 0, 0);
  connect(btn_create_groups, &QPushButton::clicked, this, &MA2GuiApp::_on_create_groups);
  btn_preflight = button("btn_preflight", QStringLiteral("パッチ確認"));
  action->addWidget(btn_preflight, 0, 1);
  connect(btn_preflight, &QPushButton::clicked, this, &MA2GuiApp::_on_preflight);
  btn_clear_type_choices = button("btn_clear_type_choices", QStringLiteral("対応の記憶を消去"));
  action->addWidget(btn_clear_type_choices, 0, 2);
  connect(btn_clear_type_choices, &QPushButton::clicked, this, &MA2GuiApp::_on_clear_type_choices);
  return action_frame;
}

QGroupBox* MA2GuiApp::_build_log_frame() {
  auto* log_frame = frame("log_frame", QStringLiteral("ログ"), frame_style_);
  auto* log = new QVBoxLayout(log_frame);
  log_text = new QPlainTextEdit(log_frame);
  log_text->setObjectName("log_text");
  log_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_text->setWordWrapMode(QTextOption::WordWrap);
  log_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The log only grows; an undo history of every appended burst would double its memory.
  log_text->setUndoRedoEnabled(false);
  // The log is the frame that gives way, so that the window fits 900 x 650 with every other
  // frame whole; it grows again with the window.
  log->setContentsMargins(2, 0, 2, 2);
  log_text->document()->setDocumentMargin(2);
  log_text->setMinimumHeight(2 * log_text->fontMetrics().lineSpacing() +
                             2 * log_text->frameWidth() + 8);
  log->addWidget(log_text);
  return log_frame;
}

void MA2GuiApp::print(const std::string& message) { redirector_->write(message); }

QString MA2GuiApp::format_var() const {
  return format_tamsa->isChecked() ? QStringLiteral("tamsa") : QStringLiteral("simple");
}

runs::FieldSnapshot MA2GuiApp::_take_snapshot() const {
  runs::FieldSnapshot s;
  s.host = u8(host_var->text());
  s.port = runs::port_field(u8(port_var->text()));
  s.username = u8(user_var->text());
  s.password = u8(pass_var->text());
  s.importexport_dir = u8(importexport_var->text());
  s.excel_path = u8(excel_path->text());
  s.format = u8(format_var());
  return s;
}

void MA2GuiApp::_poll_log_queue() {
  std::vector<std::string> messages = log_queue->take_all();
  if (!messages.empty()) {
    // One insertion for the whole pass keeps a burst of thousands of lines cheap.
    QString block = qs(join_log_block(messages));
    if (!log_text->document()->isEmpty()) block.prepend(QChar('\n'));
    QTextCursor end(log_text->document());
    end.movePosition(QTextCursor::End);
    end.insertText(block);
    QScrollBar* bar = log_text->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  poll_timer_->start(100);
}

}  // namespace plexaro::app
