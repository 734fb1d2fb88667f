// PreflightWindow: the patch check's findings and the universe map, side by side.
//
// Thread rules: the window lives on the UI thread and every member runs there. start_check()
// hands its copies of the working data to a run (of the RunOwner given, else of the window's
// own) that computes the report and draws the map; the result comes back as a queued call on
// the UI thread, and is dropped if the window has been closed meanwhile. The console check runs
// the same way.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "addresslist/address_record.h"
#include "patch/map/universe_map.h"
#include "patch/preflight.h"
#include "runs/run_host.h"
#include "runs/run_owner.h"
#include "words/fixture_type_entry.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace plexaro::app {

class UniverseMapView;

class PreflightWindow : public QWidget {
  Q_OBJECT

 public:
  // An empty window that says the check is under way; start_check() or show_report() fills it.
  // Its jobs run as runs of `runs` (the main window's, which outlives it); without one the
  // window owns its runs and waits for them when it is destroyed.
  explicit PreflightWindow(QWidget* parent = nullptr, runs::RunOwner* runs = nullptr);
  ~PreflightWindow() override;

  void start_check(std::vector<addresslist::AddressRecord> records,
                   console::TypeMatches type_matches, addresslist::IdWarnings id_warnings);
  // How "コンソールと照合" reaches the console: the main window's connection fields as they
  // stand when the button is pressed, and the conversations' time scale. Without it the button
  // stays disabled.
  void set_console_access(std::function<runs::FieldSnapshot()> take_snapshot, double time_scale);
  // Starts the console comparison on a thread of its own (the button's handler); false where
  // it cannot start (no report yet, no access, or one already under way).
  bool start_console_check();
  bool console_check_running() const { return console_running_; }
  // The summary line after the console was asked, or what went wrong in asking it.
  QString console_line() const;
  // Fills the window from a finished report (the map is drawn here, on the calling thread).
  void show_report(patch::PreflightReport report);

  bool has_report() const { return report_ != nullptr; }
  const patch::PreflightReport& report() const { return *report_; }
  const patch::Highlight& highlight() const { return highlight_; }
  QString headline() const;
  QTableWidget* findings_table() const { return table_; }
  // True while rows of the findings table are still being made or sized (see fill_table).
  bool table_filling() const { return rows_made_ < rows_total_ || rows_sized_ < rows_total_; }
  QScrollArea* map_area() const { return scroll_; }
  // The map's layout as shown: its slots fit the map area's width down to a legible size.
  const patch::MapLayout& map_layout() const { return layout_; }

  // Highlights the finding's fixtures on the map and scrolls to the first of them.
  void select_finding(int row);

  // Both return false and set *error on failure; the buttons show that in an error box.
  bool save_png(const QString& path, QString* error = nullptr) const;
  bool save_csv(const QString& path, QString* error = nullptr) const;
  // What "PNGで保存" does once its file is chosen: save_png's work as a run, the button disabled
  // meanwhile; then the line under the table says where the map went, or an error box what
  // failed. False where there is no report yet.
  bool start_png_save(const QString& path);

  // The workbook the records were read from: its name titles the PDF and gives the default
  // names of the paperwork, in its folder.
  void set_workbook_path(const QString& path) { workbook_path_ = path; }
  // "{folder}/{workbook}_パッチ表{extension}"
  QString default_save_path(const QString& extension) const;
  // The patch workbook and the PDF of "パッチ表を保存" and "PDFで保存", each written in one
  // step; false with the reason in *error. Both need the check of start_check().
  bool save_xlsx(const QString& path, QString* error = nullptr) const;
  bool save_pdf(const QString& path, QString* error = nullptr) const;
  // What the two buttons do once their file is chosen: save_xlsx's or save_pdf's work as a
  // run, both buttons disabled meanwhile; then the line under the table says where the file
  // went, or an error box why it did not. False where either is not possible yet.
  bool start_paperwork_save(const QString& path, bool pdf);

 private:
  struct Result;
  void apply(std::shared_ptr<Result> result);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The width the map may take without scrolling sideways.
  int map_width();
  void fit_map();
  // The rows are made and sized kRowsPerSlice at a time, each slice on its own turn of the event
  // loop: the caps of the check allow some 20,000 findings, and making their rows at once held
  // the UI thread for seconds.
  void fill_table();
  void fill_slice();
  void schedule_slice();
  void resize_rows();
  void on_save_png();
  void on_save_csv();
  void on_save_paperwork(bool pdf);
  // The PDF's title: the workbook's file name.
  QString pdf_title() const;

  // Shared with a run that saves the map from it.
  std::shared_ptr<const patch::PreflightReport> report_;
  patch::MapLayout layout_;
  patch::Highlight highlight_;
  QLabel* headline_ = nullptr;
  QLabel* detail_ = nullptr;
  QTableWidget* table_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  UniverseMapView* map_ = nullptr;
  QPushButton* save_png_ = nullptr;
  QPushButton* save_csv_ = nullptr;
  QPushButton* save_xlsx_ = nullptr;
  QPushButton* save_pdf_ = nullptr;
  QString workbook_path_;
  QTimer* refit_ = nullptr;
  int rows_total_ = 0;
  int rows_made_ = 0;
  int rows_sized_ = 0;
  bool slice_scheduled_ = false;
  bool resize_after_fill_ = false;

  struct Inputs;
  void finish_console_check(std::shared_ptr<Result> result, const QString& line, bool failed);
  void update_console_button();
  std::shared_ptr<const Inputs> inputs_;
  std::function<runs::FieldSnapshot()> take_snapshot_;
  double time_scale_ = 1.0;
  bool console_running_ = false;
  runs::RunOwner* runs_;
  std::unique_ptr<runs::RunOwner> own_runs_;  // where none was given
  QLabel* console_line_ = nullptr;
  QPushButton* console_check_ = nullptr;
};

}  // namespace plexaro::app
