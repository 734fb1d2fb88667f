// What the window-road tests share: a MA2GuiApp on the offscreen platform aimed at its own
// console simulator, workbooks written at run time, and a way to press a button and answer
// the run's questions as a technician would until the run has left the busy state.
#pragma once

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app_fixture.h"
#include "choice_view.h"
#include "support/console_sim.h"
#include "support/workbooks.h"

namespace plexaro::app::testing {

using test_support::ConsoleSim;
using test_support::PatchedFixture;
using test_support::StoredGroup;

inline constexpr double kRoadScale = 0.02;

// The console's fixture types for every road test, in listing order.
inline constexpr const char* kRoadLibrary =
    "3|Zeta Spot|ZS|Acme|AC|16|Standard\n"
    "4|Zeta Spot|ZS|Acme|AC|24|Extended\n"
    "5|Zeta Wash|ZW|Acme|AC|12|Basic\n"
    "6|LED Par 64|LP64|Generic|GEN|4|RGBW\n"
    "7|Moving Head|MH|Acme|AC|20|Standard\n";

inline const std::vector<std::string> kConnectFailedMessage = {
    "⚠ MA2onPCに接続できません。以下を確認してください:",
    "・MA2onPCが起動しているか",
    "・Setup > Console > Global Settings > Telnet が 'Login Enabled' になっているか",
    "・IPアドレス/ポート番号が正しいか(画面上部の接続設定)",
};

// ---- Workbooks ----

using test_support::UniverseBlock;
using test_support::write_universe_blocks;

// The column-mapped layout on a sheet "Patch": a title row, an empty row, the labels in row 2.
struct ColumnRow {
  std::string name;
  int id, universe, address;
  std::string position;
};
inline const std::vector<std::string> kColumnLabels = {"機材名", "FID", "Univ", "Addr", "設置場所"};

inline std::string write_columns(const std::string& path, const std::vector<ColumnRow>& rows) {
  using test_support::Value;
  test_support::ColumnSheet patch{"Patch", "アドレス表 テスト", 2, {}, {}};
  for (const auto& label : kColumnLabels) patch.headers.emplace_back(label);
  for (const ColumnRow& row : rows) {
    patch.rows.push_back({Value::text_or_none(row.name), row.id, row.universe, row.address,
                          Value::text_or_none(row.position)});
  }
  return test_support::write_column_sheets(path, {patch});
}

// ---- Answers to the run's questions ----

// One answer: a number for the integer dialog, the text of the option to pick for the choice
// dialog, or std::nullopt to confirm the choice dialog with no row selected.
using Answer = std::variant<std::int64_t, std::optional<std::string>>;

inline Answer pick(const std::string& option) { return std::optional<std::string>(option); }

// The header row and the five column questions of the column-mapped layout, answered with the
// labels of kColumnLabels.
inline std::vector<Answer> column_answers(std::int64_t header_row = 2) {
  std::vector<Answer> a{header_row};
  for (const auto& label : kColumnLabels) a.push_back(pick(label));
  return a;
}

struct AskedQuestion {
  std::string dialog;  // "integer_dialog" or "choice_dialog"
  std::string text;    // the prompt or the question
  std::vector<std::string> options;
};

// ---- The fixture ----

class RoadTest : public AppTest {
 protected:
  void start_road(ConsoleSim::Options options = {}) {
    if (options.library.empty()) {
      const auto file = appdata.dir() / "library.txt";
      std::ofstream(file, std::ios::binary) << kRoadLibrary;
      options.library = file.string();
    }
    options.time_scale = kRoadScale;
    sim = std::make_unique<ConsoleSim>(options);
    start(kRoadScale);
    app->root->show();
    aim_at(sim->port());
  }

  void aim_at(std::uint16_t port) {
    app->host_var->setText("127.0.0.1");
    app->port_var->setText(QString::number(port));
    app->user_var->setText("administrator");
    app->pass_var->setText("admin");
    if (sim)
      app->importexport_var->setText(QString::fromStdString(sim->importexport_dir().string()));
  }

  void TearDown() override {
    // A run's last posted calls follow its end of busy closely: let them land before the
    // window goes.
    process_until([] { return false; }, 100);
    AppTest::TearDown();
  }

  std::string book_path(const std::string& name) const { return (appdata.dir() / name).string(); }

  void choose_workbook(const std::string& path, bool universe_blocks) {
    app->excel_path->setText(QString::fromStdString(path));
    (universe_blocks ? app->format_tamsa : app->format_simple)->setChecked(true);
  }

  // Presses the button and answers each question from answers, in order, until the run has
  // left the busy state with a status text; gives that text ("" when the run never ended).
  std::string press_and_serve(QPushButton* button, std::vector<Answer> answers = {},
                              int limit_ms = 20000) {
    std::deque<Answer> queue(answers.begin(), answers.end());
    app->_set_busy(false, {});
    button->click();
    const bool ended = process_until(
        [&] {
          serve_one(queue);
          return !app->status_var.isEmpty() && !app->status_var.startsWith(QStringLiteral("⏳")) &&
                 app->processing_modal.isNull();
        },
        limit_ms);
    EXPECT_TRUE(queue.empty()) << queue.size() << " answers were not asked for";
    return ended ? app->status_var.toStdString() : std::string();
  }

  // The log view's lines after the drain.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string all = log_contents();
    std::size_t from = 0;
    while (true) {
      const std::size_t nl = all.find('\n', from);
      lines.push_back(all.substr(from, nl - from));
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    return lines;
  }

  QPushButton* button(const char* name) const {
    auto* found = app->root->findChild<QPushButton*>(name);
    if (found == nullptr) throw std::runtime_error(std::string("no button ") + name);
    return found;
  }

  bool buttons_enabled() const {
    return app->btn_load_match->isEnabled() && app->btn_import->isEnabled() &&
           app->btn_create_groups->isEnabled();
  }

  struct Row {
    std::string label, ch, count, match;
    QColor colour;
  };
  std::vector<Row> table() const {
    std::vector<Row> rows;
    for (int i = 0; i < app->tree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = app->tree->topLevelItem(i);
      rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                      item->text(2).toStdString(), item->text(3).toStdString(),
                      item->foreground(0).color()});
    }
    return rows;
  }

  std::unique_ptr<ConsoleSim> sim;
  std::vector<AskedQuestion> asked;
  // Questions beyond the given answers: choices are confirmed with nothing selected instead of
  // failing the test.
  bool skip_unexpected_choices = false;

 private:
  void serve_one(std::deque<Answer>& queue) {
    for (const char* name : {"integer_dialog", "choice_dialog"}) {
      for (QDialog* dialog : open_dialogs(name)) {
        AskedQuestion q{name, {}, {}};
        auto* ok = dialog->findChild<QPushButton*>("ok_button");
        if (auto* list = choice_list(dialog)) {
          q.text = dialog->findChild<QLabel*>("question_label")->text().toStdString();
          for (int i = 0; i < row_count(list); ++i)
            q.options.push_back(row_text(list, i).toStdString());
        } else {
          q.text = dialog->findChild<QLabel*>()->text().toStdString();
        }
        asked.push_back(q);
        if (queue.empty() && skip_unexpected_choices && ok != nullptr &&
            choice_list(dialog) != nullptr) {
          ok->click();  // confirmed with no row selected
          continue;
        }
        if (queue.empty()) {
          ADD_FAILURE() << "unexpected question: " << q.text;
          dialog->close();
          continue;
        }
        Answer answer = queue.front();
        queue.pop_front();
        if (auto* list = choice_list(dialog)) {
          const auto* option = std::get_if<std::optional<std::string>>(&answer);
          if (option == nullptr) ADD_FAILURE() << "a number given for the choice: " << q.text;
          if (option != nullptr && *option) {
            int row = -1;
            for (int i = 0; i < row_count(list) && row < 0; ++i) {
              if (q.options[static_cast<std::size_t>(i)] == **option) row = i;
            }
            if (row < 0) ADD_FAILURE() << "no option '" << **option << "' in: " << q.text;
            choose_row(list, row);
          }
        } else {
          const auto* number = std::get_if<std::int64_t>(&answer);
          if (number == nullptr) ADD_FAILURE() << "an option given for the number: " << q.text;
          dialog->findChild<QLineEdit*>("integer_entry")
              ->setText(QString::number(number ? *number : 0));
        }
        ok->click();
      }
    }
  }
};

inline bool contains_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool contains_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// True where the lines hold `block` as consecutive lines.
inline bool contains_block(const std::vector<std::string>& lines,
                           const std::vector<std::string>& block) {
  return std::search(lines.begin(), lines.end(), block.begin(), block.end()) != lines.end();
}

}  // namespace plexaro::app::testing
