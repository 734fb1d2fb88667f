// A fresh MA2GuiApp per test, with its own per-user folder (APPDATA points at a temporary
// folder), an in-memory credential store and message boxes recorded instead of shown.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ma2_gui_app.h"
#include "support/temp_dir.h"

namespace plexaro::app::testing {

struct ShownBox {
  MessageBoxKind kind;
  std::string title;
  std::string text;
};

// Spins the UI thread's event loop until done() holds; false after the limit (no deadlines are
// asserted: the limit only keeps a broken test from hanging).
inline bool process_until(const std::function<bool()>& done, int limit_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The store answers the start-up read through the event loop; the field holds its default
// until then.
inline void wait_for_password(const MA2GuiApp& app) {
  process_until([&] { return app.password_settled(); });
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh temporary folder that APPDATA names for the life of the object.
class TempAppData {
 public:
  TempAppData() { qputenv("APPDATA", QByteArray::fromStdString(dir_.path().string())); }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path user_folder() const { return dir() / "Plexaro"; }
  std::filesystem::path config() const { return user_folder() / "config.json"; }

 private:
  test_support::TempDir dir_{"plexaro-app-test"};
};

class AppTest : public ::testing::Test {
 protected:
  // Writes config.json before the app starts; call before start().
  void given_config(const std::string& bytes) {
    std::filesystem::create_directories(appdata.user_folder());
    write_file(appdata.config(), bytes);
  }

  void start(double time_scale = 0.02) {
    auto store_owned = std::make_unique<InMemoryCredentialStore>();
    store = store_owned.get();
    store->held = stored_password;
    store->fail_with = store_failure;
    app = std::make_unique<MA2GuiApp>(time_scale, std::move(store_owned));
    wait_for_password(*app);
    app->message_box_hook = [this](MessageBoxKind kind, const QString& title, const QString& text) {
      boxes.push_back({kind, title.toStdString(), text.toStdString()});
    };
  }

  void TearDown() override { app.reset(); }

  // Every secondary window of the given name that is open.
  std::vector<QDialog*> open_dialogs(const char* name) const {
    std::vector<QDialog*> found;
    for (QDialog* d : app->root->findChildren<QDialog*>(name)) {
      if (d->isVisible()) found.push_back(d);
    }
    return found;
  }

  QDialog* wait_for_dialog(const char* name) {
    QDialog* dialog = nullptr;
    process_until([&] {
      auto open = open_dialogs(name);
      dialog = open.empty() ? nullptr : open.front();
      return dialog != nullptr;
    });
    return dialog;
  }

  // Drains the log queue once and gives the whole log view.
  std::string log_contents() const {
    app->_poll_log_queue();
    return app->log_text->toPlainText().toStdString();
  }

  TempAppData appdata;
  std::optional<std::string> stored_password;
  std::optional<std::string> store_failure;
  InMemoryCredentialStore* store = nullptr;
  std::unique_ptr<MA2GuiApp> app;
  std::vector<ShownBox> boxes;
};

}  // namespace plexaro::app::testing
