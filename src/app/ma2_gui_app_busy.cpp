// The busy state, posting to the UI thread, the blocking posts and the secondary windows.
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/dialogs.h"
#include "app/ma2_gui_app.h"
#include "app/ui_helpers.h"
#include "app/window_geometry.h"
#include "console/console.h"
#include "text/text.h"

namespace plexaro::app {

namespace {
constexpr const char* kCancelText =
    "⚠ キャンセルされました(バックグラウンド処理が残っている場合があります)";

// The answer of a blocking post. Once the runs are told to stop, the UI thread that would answer
// waits for this run instead: the run gives up the question and ends.
template <class T>
T answer_of(std::future<T>& future, const runs::RunOwner& runs) {
  while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (runs.stopping()) throw console::ConversationStopped();
  }
  return future.get();
}
}  // namespace

// Even a call made on the UI thread is queued rather than run inline. Since fn outlives the
// caller's frame, its lambdas must capture by value, never by reference to a local or parameter.
void MA2GuiApp::post(std::function<void()> fn) {
  // Queued calls to one receiver run in posting order, whichever thread posted them.
  QMetaObject::invokeMethod(
      this,
      [fn = std::move(fn)] {
        // The exception stops here because it must not travel into Qt's event loop. The poster has
        // moved on by then and gets no report beyond the line on stderr.
        try {
          fn();
        } catch (const std::exception& e) {
          std::cerr << "plexaro: a posted call failed: " << e.what() << '\n';
        } catch (...) {
          std::cerr << "plexaro: a posted call failed\n";
        }
      },
      Qt::QueuedConnection);
}

void MA2GuiApp::require_run_thread(const char* what) const {
  if (QThread::currentThread() != thread()) return;
    // The UI thread would wait for an answer that only it can produce.
#ifndef QT_NO_DEBUG
  qFatal("%s is a blocking post and must not be called on the UI thread", what);
#else
  throw std::logic_error(std::string(what) + " must not be called on the UI thread");
#endif
}

void MA2GuiApp::_set_status(const QString& text) {
  status_var = text;
  status_label->setText(text);
}

// Buttons, status line and processing window change together. With the default empty message,
// _set_busy(false) also clears the status line.
void MA2GuiApp::_set_busy(bool is_busy, const QString& message) {
  for (QPushButton* b : {btn_load_match, btn_import, btn_create_groups}) b->setEnabled(!is_busy);
  _set_status(message);
  if (is_busy) {
    _show_processing_modal(message);
  } else {
    _hide_processing_modal();
  }
}

void MA2GuiApp::_show_processing_modal(const QString& message) {
  // Two busy calls in a row thus leave one window, the one with the newer message.
  _hide_processing_modal();
  QDialog* window =
      build_processing_window(root.get(), message, [this] { _cancel_processing_modal(); });
  processing_modal = window;
  _center_window(window, 320, 150);
  // Must follow _center_window(), which sets the size that is frozen here.
  window->setFixedSize(window->size());
  // No input grab: the main window stays usable while a run works.
  window->setWindowModality(Qt::NonModal);
  window->show();
}

void MA2GuiApp::_hide_processing_modal() {
  // The QPointer becomes null by itself once the dialog is destroyed, so hiding twice, or after
  // the window has gone, does nothing.
  if (processing_modal.isNull()) {
    processing_modal = nullptr;
    return;
  }
  QDialog* window = processing_modal.data();
  // Cleared before close(), so that a nested call during the close finds no window and returns.
  processing_modal = nullptr;
  window->close();  // deletes it (WA_DeleteOnClose)
}

// Only the display is reset: nothing here signals the run, which goes on and may still post. A
// later set_busy() from it replaces the cancel text.
void MA2GuiApp::_cancel_processing_modal() {
  _hide_processing_modal();
  for (QPushButton* b : {btn_load_match, btn_import, btn_create_groups}) b->setEnabled(true);
  _set_status(QString::fromUtf8(kCancelText));
}

void MA2GuiApp::_center_window(QWidget* win, int width, int height) {
  if (root->layout()) root->layout()->activate();
  if (win->layout()) win->layout()->activate();
  const QRect main = root->geometry();
  const QSize natural = win->sizeHint();
  const Geometry g = centered_geometry({main.x(), main.y(), main.width(), main.height()}, width,
                                       height, natural.width(), natural.height());
  win->resize(g.width, g.height);
  win->move(g.x, g.y);
  keep_on_screen(win);
}

// ---- Blocking posts ----

std::vector<std::string> MA2GuiApp::_tree_type_names() {
  require_run_thread("tree_type_names");
  auto result = std::make_shared<std::promise<std::vector<std::string>>>();
  std::future<std::vector<std::string>> future = result->get_future();
  post([this, result] { result->set_value(tree_keys_); });
  return answer_of(future, runs_);
}

// ---- Dialogs ----

std::int64_t MA2GuiApp::_ask_integer(const std::string& title, const std::string& prompt,
                                     std::int64_t initial_value) {
  require_run_thread("_ask_integer");
  auto result = std::make_shared<std::promise<std::int64_t>>();
  std::future<std::int64_t> future = result->get_future();
  post([this, result, title = qs(title), prompt = qs(prompt), initial_value] {
    QDialog* dialog =
        build_integer_dialog(root.get(), title, prompt, initial_value,
                             [result](std::int64_t value) { result->set_value(value); });
    _center_window(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->activateWindow();
  });
  return answer_of(future, runs_);
}

std::optional<std::size_t> MA2GuiApp::_ask_choice(const std::string& title,
                                                  const std::vector<std::string>& options) {
  require_run_thread("_ask_choice");
  auto result = std::make_shared<std::promise<std::optional<std::size_t>>>();
  auto future = result->get_future();
  // The dialog shows shortened texts; the answer is a position, so the run keeps the full ones.
  // The filter's keys too are made here, so that the window never waits for 168,000 of them;
  // from the texts as shown, which is what the user reads and types from.
  QStringList texts;
  QStringList keys;
  texts.reserve(static_cast<qsizetype>(options.size()));
  keys.reserve(static_cast<qsizetype>(options.size()));
  for (const auto& option : options) {
    texts.push_back(shown(option));
    keys.push_back(qs(text::search_key(u8(texts.back()))));
  }
  post([this, result, question = shown(title), texts = std::move(texts), keys = std::move(keys)] {
    QDialog* dialog = build_choice_dialog(
        root.get(), question, texts,
        [result](std::optional<std::size_t> choice) { result->set_value(choice); }, keys);
    _center_window(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->activateWindow();
  });
  return answer_of(future, runs_);
}

// Nothing waits for this window: show() returns at once, and a run that called show_warning()
// carries on while it is open.
void MA2GuiApp::_show_warning_modal(const QString& title, const QString& message) {
  QDialog* window = build_warning_window(root.get(), title, message);
  _center_window(window);
  window->setFixedSize(window->size());
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
}

}  // namespace plexaro::app
