// Makes the README's picture of the main window: starts the console simulator with its sample
// library, opens the window, loads and matches the demo column workbook with the questions
// answered, and saves the window as a PNG. scripts/screenshot runs it on a virtual display.
//
//   plexaro_screenshot WORKBOOK OUTPUT.png
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/credential_store.h"
#include "app/ma2_gui_app.h"
#include "support/console_sim.h"

namespace fs = std::filesystem;

namespace {

// The console fixture type a technician would pick for the demo's doubtful names.
const std::map<QString, QString> kPreferred = {
    {QStringLiteral("Zeta Wash"), QStringLiteral("No.5 ")},
    {QStringLiteral("Sharpy Beam"), QStringLiteral("No.16 ")},
    {QStringLiteral("ヘイザー"), QStringLiteral("No.22 ")},
};

// The demo column workbook: a title row, then the labels.
const QStringList kColumns = {QStringLiteral("機材名"), QStringLiteral("FID"),
                              QStringLiteral("Univ"), QStringLiteral("Addr"),
                              QStringLiteral("設置場所")};

void answer(QDialog* dialog, int& column_question) {
  auto* ok = dialog->findChild<QPushButton*>("ok_button");
  if (dialog->objectName() == "integer_dialog") {
    dialog->findChild<QLineEdit*>("integer_entry")->setText("1");
  } else if (dialog->objectName() == "choice_dialog") {
    auto* list = dialog->findChild<QListWidget*>("choice_list");
    const QString question = dialog->findChild<QLabel*>("question_label")->text();
    int row = 0;
    if (column_question < kColumns.size()) {
      for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == kColumns[column_question]) row = i;
      }
      ++column_question;
    } else {
      const int open = question.indexOf(QStringLiteral("「"));
      const int close = question.indexOf(QStringLiteral("」"));
      const QString name = question.mid(open + 1, close - open - 1);
      const auto preferred = kPreferred.find(name);
      for (int i = 0; preferred != kPreferred.end() && i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(preferred->second)) row = i;
      }
    }
    list->setCurrentRow(row);
  }
  if (ok != nullptr) ok->click();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plexaro_screenshot WORKBOOK OUTPUT.png\n");
    return 2;
  }
  // Kept as given, so a relative path shows in the picture rather than this machine's folders.
  const fs::path workbook = argv[1];
  const QString output = QString::fromLocal8Bit(argv[2]);
  QApplication application(argc, argv);

  std::random_device rd;
  const fs::path appdata =
      fs::temp_directory_path() / ("plexaro-screenshot-" + std::to_string(rd()));
  fs::create_directories(appdata);
  qputenv("APPDATA", QByteArray::fromStdString(appdata.string()));

  plexaro::test_support::ConsoleSim sim(
      plexaro::test_support::ConsoleSimOptions{}.with_time_scale(0.02));
  auto app = std::make_unique<plexaro::app::MA2GuiApp>(
      0.02, std::make_unique<plexaro::app::InMemoryCredentialStore>());
  app->host_var->setText("127.0.0.1");
  app->port_var->setText(QString::number(sim.port()));
  app->user_var->setText("administrator");
  app->pass_var->setText("admin");
  app->importexport_var->setText(QStringLiteral("C:\\MA2onPC\\importexport"));
  app->excel_path->setText(QString::fromStdString(workbook.string()));
  app->format_simple->setChecked(true);
  app->root->show();

  int column_question = 0;
  bool loaded = false;
  QElapsedTimer clock;
  clock.start();
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    for (QDialog* d : app->root->findChildren<QDialog*>()) {
      if (!d->isVisible()) continue;
      if (d->objectName() == "warning_window") {
        d->findChild<QPushButton*>("ok_button")->click();
      } else {
        answer(d, column_question);
      }
    }
    const bool ended = !app->status_var.isEmpty() &&
                       !app->status_var.startsWith(QStringLiteral("⏳")) &&
                       app->processing_modal.isNull();
    // Once the run has ended, give the warning window and the last log drain a moment.
    if (ended && !loaded) {
      loaded = true;
      QTimer::singleShot(500, &application, [&] { application.quit(); });
    }
    if (clock.elapsed() > 60000) application.exit(1);
  });
  ticker.start(20);
  app->btn_load_match->click();
  const int rc = application.exec();

  app->_poll_log_queue();
  for (QDialog* d : app->root->findChildren<QDialog*>()) {
    if (d->isVisible()) d->close();
  }
  QApplication::processEvents();
  const bool saved = app->root->grab().save(output, "PNG");
  std::printf("status: %s; %d table rows; saved %s: %s\n", app->status_var.toStdString().c_str(),
              app->tree->topLevelItemCount(), argv[2], saved ? "yes" : "no");
  app.reset();
  std::error_code ec;
  fs::remove_all(appdata, ec);
  return (rc == 0 && saved) ? 0 : 1;
}
