// PreflightWindow: the patch check's findings and the universe map, side by side.
//
// Thread rules: the window lives on the UI thread and every member runs there. start_check()
// hands its copies of the working data to a detached thread that computes the report and
// draws the map; the result comes back as a queued call on the UI thread, and is dropped if
// the window has been closed meanwhile.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "addresslist/address_record.h"
#include "console/fixture_type_entry.h"
#include "patch/preflight.h"
#include "patch/universe_map.h"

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
  explicit PreflightWindow(QWidget* parent = nullptr);
  ~PreflightWindow() override;

  void start_check(std::vector<addresslist::AddressRecord> records,
                   console::TypeMatches type_matches, addresslist::IdWarnings id_warnings);
  // Fills the window from a finished report (the map is drawn here, on the calling thread).
  void show_report(patch::PreflightReport report);

  bool has_report() const { return report_ != nullptr; }
  const patch::PreflightReport& report() const { return *report_; }
  const patch::Highlight& highlight() const { return highlight_; }
  QString headline() const;
  QTableWidget* findings_table() const { return table_; }
  QScrollArea* map_area() const { return scroll_; }
  // The map's layout as shown: its slots fit the map area's width down to a legible size.
  const patch::MapLayout& map_layout() const { return layout_; }

  // Highlights the finding's fixtures on the map and scrolls to the first of them.
  void select_finding(int row);

  // Both return false and set *error on failure; the buttons show that in an error box.
  bool save_png(const QString& path, QString* error = nullptr) const;
  bool save_csv(const QString& path, QString* error = nullptr) const;

 private:
  struct Result;
  void apply(std::shared_ptr<Result> result);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The width the map may take without scrolling sideways.
  int map_width();
  void fit_map();
  void fill_table();
  void on_save_png();
  void on_save_csv();

  std::unique_ptr<patch::PreflightReport> report_;
  patch::MapLayout layout_;
  patch::Highlight highlight_;
  QLabel* headline_ = nullptr;
  QLabel* detail_ = nullptr;
  QTableWidget* table_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  UniverseMapView* map_ = nullptr;
  QPushButton* save_png_ = nullptr;
  QPushButton* save_csv_ = nullptr;
  QTimer* refit_ = nullptr;
};

}  // namespace plexaro::app
