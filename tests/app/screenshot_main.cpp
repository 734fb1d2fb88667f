// Makes the README's pictures of the window: starts the console simulator with its sample
// library, opens the window, loads and matches the demo column workbook with the questions
// answered, and saves into OUTPUT_FOLDER the header-row question over the logged preview
// (header_question.png), a type question narrowed by its filter (type_question.png), the main
// window after the load (main_window.png) and the patch check window (check_window.png), and
// beside the workbook the check's PDF under its default name.
// scripts/screenshot runs it on a virtual display.
//
//   plexaro_screenshot WORKBOOK OUTPUT_FOLDER
//   plexaro_screenshot --check-console OUTPUT.png   (the patch check against the console)
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/credential_store.h"
#include "app/ma2_gui_app.h"
#include "app/preflight_window.h"
#include "choice_view.h"
#include "support/console_sim.h"
#include "support/temp_dir.h"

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
    auto* list = plexaro::app::testing::choice_list(dialog);
    const QString question = dialog->findChild<QLabel*>("question_label")->text();
    int row = 0;
    if (column_question < kColumns.size()) {
      row = std::max(0, plexaro::app::testing::row_of_text(list, kColumns[column_question]));
      ++column_question;
    } else {
      const int open = question.indexOf(QStringLiteral("「"));
      const int close = question.indexOf(QStringLiteral("」"));
      const QString name = question.mid(open + 1, close - open - 1);
      const auto preferred = kPreferred.find(name);
      for (int i = 0; preferred != kPreferred.end() && i < plexaro::app::testing::row_count(list);
           ++i) {
        if (plexaro::app::testing::row_text(list, i).startsWith(preferred->second)) row = i;
      }
    }
    plexaro::app::testing::choose_row(list, row);
  }
  if (ok != nullptr) ok->click();
}

}  // namespace

// What the screen shows where the widget stands, dialogs over it included.
bool save_screen_of(const QWidget* widget, const QString& path) {
  const QRect r = widget->frameGeometry();
  return widget->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(path, "PNG");
}

int check_console_screenshot(const QString& output);

int main(int argc, char** argv) {
  // Qt takes its own options (-platform under Wine) out of the arguments first.
  QApplication application(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--check-console") {
    return check_console_screenshot(QString::fromLocal8Bit(argv[2]));
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: plexaro_screenshot WORKBOOK OUTPUT_FOLDER\n");
    return 2;
  }
  // Kept as given, so a relative path shows in the picture rather than this machine's folders.
  const fs::path workbook = argv[1];
  const QString folder = QString::fromLocal8Bit(argv[2]);

  const plexaro::test_support::TempDir appdata_folder("plexaro-screenshot");
  const fs::path& appdata = appdata_folder.path();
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

  enum class Step { Loading, Settling, Checking, Done };
  Step step = Step::Loading;
  int column_question = 0;
  int saved = 0;
  auto save = [&](bool ok, const char* name) {
    std::printf("saved %s/%s: %s\n", argv[2], name, ok ? "yes" : "no");
    if (ok) ++saved;
  };
  QElapsedTimer clock, since;
  clock.start();
  since.start();
  QDialog* header_question = nullptr;
  bool header_saved = false;
  QDialog* type_question = nullptr;
  bool type_saved = false;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (step == Step::Loading) {
      for (QDialog* d : app->root->findChildren<QDialog*>()) {
        if (!d->isVisible()) continue;
        if (d->objectName() == "warning_window") {
          d->findChild<QPushButton*>("ok_button")->click();
          continue;
        }
        if (d->objectName() == "integer_dialog" && !header_saved) {
          // Once the log has shown the preview, the question as the user meets it.
          if (header_question != d) {
            header_question = d;
            since.restart();
          }
          if (since.elapsed() < 600) continue;
          save(save_screen_of(app->root.get(), folder + "/header_question.png"),
               "header_question.png");
          header_saved = true;
        }
        if (d->objectName() == "choice_dialog" && !type_saved &&
            d->findChild<QLabel*>("question_label")
                ->text()
                .contains(QStringLiteral("「ヘイザー」"))) {
          // The type question narrowed by a word typed into its filter.
          auto* filter = d->findChild<QLineEdit*>("choice_filter");
          if (type_question != d) {
            type_question = d;
            if (filter != nullptr) filter->setText(QStringLiteral("2ch"));
            since.restart();
          }
          if (since.elapsed() < 600) continue;
          save(save_screen_of(d, folder + "/type_question.png"), "type_question.png");
          type_saved = true;
          if (filter != nullptr) filter->clear();
        }
        answer(d, column_question);
      }
      const bool ended = !app->status_var.isEmpty() &&
                         !app->status_var.startsWith(QStringLiteral("⏳")) &&
                         app->processing_modal.isNull();
      if (ended) {
        step = Step::Settling;
        since.restart();
      }
    } else if (step == Step::Settling && since.elapsed() > 500) {
      // The warning window and the last log drain have had their moment.
      for (QDialog* d : app->root->findChildren<QDialog*>()) {
        if (d->isVisible()) d->close();
      }
      app->_poll_log_queue();
      QApplication::processEvents();
      save(app->root->grab().save(folder + "/main_window.png", "PNG"), "main_window.png");
      app->btn_preflight->click();
      step = Step::Checking;
      since.restart();
    } else if (step == Step::Checking) {
      auto* window = app->root->findChild<plexaro::app::PreflightWindow*>("preflight_window");
      if (window == nullptr || !window->has_report()) {
        since.restart();
      } else if (since.elapsed() > 500) {
        save(window->grab().save(folder + "/check_window.png", "PNG"), "check_window.png");
        // "PDFで保存" under its default name, beside the workbook; scripts/screenshot turns its
        // pages into pictures.
        QString error;
        const QString pdf = window->default_save_path(QStringLiteral(".pdf"));
        const bool pdf_saved = window->save_pdf(pdf, &error);
        std::printf("saved %s: %s\n", pdf.toUtf8().constData(),
                    pdf_saved ? "yes" : error.toUtf8().constData());
        if (pdf_saved) ++saved;
        step = Step::Done;
        application.quit();
      }
    }
    if (clock.elapsed() > 60000) application.exit(1);
  });
  ticker.start(20);
  app->btn_load_match->click();
  const int rc = application.exec();

  std::printf("status: %s; %d table rows\n", app->status_var.toStdString().c_str(),
              app->tree->topLevelItemCount());
  app.reset();
  return (rc == 0 && saved == 5) ? 0 : 1;
}
