// The patch check window: the findings table on the left, the universe map on the right.
#include "app/preflight_window.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "app/patch_pdf.h"
#include "app/ui_helpers.h"
#include "console/console.h"
#include "patch/report/patch_tables.h"
#include "runs/console_patch.h"
#include "runs/runs.h"

namespace plexaro::app {

namespace {

// Rows of the findings table made (and sized) per turn of the event loop: some 20 ms each.
constexpr int kRowsPerSlice = 200;

// True only when all of size reached the file and the flush went through; a short write counts as
// a failure. A file already at path is emptied by the open. error may be null, and is set only on
// failure.
bool write_bytes(const QString& path, const char* data, qint64 size, QString* error) {
  QFile file(path);
  // Flushed here because a buffered write can still fail when it reaches the disk, and the close
  // in QFile's destructor has no way to report that to the caller.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data, size) != size ||
      !file.flush()) {
    if (error != nullptr) {
      *error =
          QStringLiteral("ファイルを保存できませんでした: %1\n%2").arg(path, file.errorString());
    }
    return false;
  }
  return true;
}

// The saved picture is the one plexaro-tool draws: full-size slots, no highlight. Any thread.
bool write_png(const patch::PreflightReport& report, const QString& path, QString* error) {
  // Laying out, drawing and encoding may throw. The exception ends here as false with its text in
  // *error, so callers on a run need no handler of their own.
  try {
    // Laid out without a slot width, unlike the window's own map, so the picture does not depend
    // on how wide the window is.
    const auto bytes = patch::encode_png(patch::render_map(report, patch::layout_map(report)));
    return write_bytes(path, reinterpret_cast<const char*>(bytes.data()),
                       static_cast<qint64>(bytes.size()), error);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = qs(e.what());
    return false;
  }
}

// The patch workbook of "パッチ表を保存". Any thread.
bool write_xlsx(const patch::PreflightReport& report,
                const std::vector<addresslist::AddressRecord>& records,
                const console::TypeMatches& type_matches, const QString& path, QString* error) {
  try {
    patch::write_patch_workbook(to_path(path), patch::patch_tables(records, type_matches, report));
    return true;
  } catch (const std::exception& e) {
    if (error != nullptr) {
      *error = QStringLiteral("パッチ表を保存できませんでした。\n") + qs(e.what());
    }
    return false;
  }
}

// The PDF of "PDFで保存". Any thread: the writer and its painter are the run's own.
bool write_pdf(const patch::PreflightReport& report,
               const std::vector<addresslist::AddressRecord>& records,
               const console::TypeMatches& type_matches, const QString& title, QDate date,
               const QString& path, QString* error, std::function<bool()> stopped = {}) {
  // The input only points at the caller's report, records and matches. That holds because
  // save_patch_pdf finishes before this function returns. An empty stopped, the default, means
  // nobody asks for the PDF to be given up.
  PatchPdfInput input;
  input.stopped = std::move(stopped);
  input.workbook_name = title;
  input.date = date;
  input.report = &report;
  input.records = &records;
  input.type_matches = &type_matches;
  QString reason;
  if (save_patch_pdf(path, input, &reason)) return true;
  if (error != nullptr) *error = QStringLiteral("PDFを保存できませんでした。\n") + reason;
  return false;
}

}  // namespace

// Shows the shared map raster as it stands; the raster is redrawn in place for highlights.
class UniverseMapView : public QWidget {
 public:
  explicit UniverseMapView(QWidget* parent) : QWidget(parent) {}

  // Takes over the raster and becomes exactly its size, which is what the scroll area scrolls. The
  // raster moves in first: image_ must be built over the buffer in its final place, as the old
  // image_ still points at pixels that have just been replaced.
  void set_raster(patch::Raster raster) {
    raster_ = std::move(raster);
    // Four bytes a pixel and no padding between rows, so a map 700 pixels wide has rows of 2800
    // bytes.
    image_ = QImage(raster_.rgba.data(), raster_.width, raster_.height, raster_.width * 4,
                    QImage::Format_RGBA8888);
    setFixedSize(raster_.width, raster_.height);
    update();
  }
  // For drawing in place. The pixel buffer must keep its size and address, since image_ points
  // into it; a raster of another size goes through set_raster. The caller calls update() after
  // drawing.
  patch::Raster& raster() { return raster_; }
  const patch::Raster& raster() const { return raster_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Nothing to paint until the first raster is set.
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }

 private:
  patch::Raster raster_;
  QImage image_;  // a view of raster_'s pixels, not a copy
};

// What a check hands from its run to the window. Layout and raster belong together: the raster was
// drawn with that layout, and later highlights are drawn into it by the same layout. apply() moves
// the parts out, so a Result is used once.
struct PreflightWindow::Result {
  patch::PreflightReport report;
  patch::MapLayout layout;
  patch::Raster raster;
};

// The working data the window was opened with, kept for the console comparison.
struct PreflightWindow::Inputs {
  std::vector<addresslist::AddressRecord> records;
  console::TypeMatches type_matches;
  addresslist::IdWarnings id_warnings;
};

PreflightWindow::PreflightWindow(QWidget* parent, runs::RunOwner* runs)
    : QWidget(parent, Qt::Window),
      runs_(runs),
      own_runs_(runs == nullptr ? std::make_unique<runs::RunOwner>() : nullptr) {
  // Without an owner from the caller the window uses its own, so the rest of the code can use
  // runs_ without a null check.
  if (runs_ == nullptr) runs_ = own_runs_.get();
  setObjectName("preflight_window");
  // Closing deletes the window, possibly while a run is still working for it. This is why the runs
  // hold a QPointer and not this.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("パッチ確認"));
  resize(1280, 780);

  auto* outer = new QVBoxLayout(this);
  headline_ = new QLabel(QStringLiteral("⏳ パッチを確認中..."), this);
  headline_->setObjectName("preflight_headline");
  QFont bold = headline_->font();
  bold.setBold(true);
  headline_->setFont(bold);
  outer->addWidget(headline_);
  console_line_ = new QLabel(this);
  console_line_->setObjectName("preflight_console_line");
  console_line_->setWordWrap(true);
  console_line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  console_line_->hide();
  outer->addWidget(console_line_);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  table_ = new QTableWidget(0, 4, left);
  table_->setObjectName("preflight_findings");
  table_->setHorizontalHeaderLabels({QStringLiteral("重要度"), QStringLiteral("種類"),
                                     QStringLiteral("機材"), QStringLiteral("アドレス")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  // Severity, kind and addresses as wide as their texts; the fixtures take the rest and wrap,
  // their rows as tall as the wrapped text.
  table_->setWordWrap(true);
  table_->setTextElideMode(Qt::ElideNone);
  QHeaderView* columns = table_->horizontalHeader();
  // Severity and addresses are as wide as their longest text, measured as the rows are made
  // (see fill_slice): sized by the header from every row, each new row cost a pass over the
  // rows already there.
  columns->setSectionResizeMode(0, QHeaderView::Fixed);
  // As wide as the widest kind of the workbook's own check: the two longer names of the
  // console comparison wrap onto a second line instead of taking the fixtures' room.
  columns->setSectionResizeMode(1, QHeaderView::Fixed);
  table_->setColumnWidth(1, table_->fontMetrics().horizontalAdvance(
                                qs(patch::kind_label(patch::FindingKind::OverlapsCut))) +
                                16);
  columns->setSectionResizeMode(2, QHeaderView::Stretch);
  columns->setSectionResizeMode(3, QHeaderView::Fixed);
  // A new width of the fixtures column changes where its text wraps, and so the row heights. The
  // signal also comes while the window is being built, when resize_rows() returns at once for want
  // of a report.
  connect(columns, &QHeaderView::sectionResized, this, [this](int column) {
    if (column == 2) resize_rows();
  });
  left_layout->addWidget(table_, 1);
  detail_ = new QLabel(left);
  detail_->setObjectName("preflight_detail");
  detail_->setWordWrap(true);
  detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  detail_->setMinimumHeight(48);
  detail_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  left_layout->addWidget(detail_);

  scroll_ = new QScrollArea(splitter);
  scroll_->setObjectName("preflight_map_area");
  map_ = new UniverseMapView(scroll_);
  scroll_->setWidget(map_);
  // The map keeps the fixed size set by set_raster; a resizable widget would be stretched to the
  // viewport instead of scrolled.
  scroll_->setWidgetResizable(false);
  // The map is drawn again for its new width once a resize has settled.
  scroll_->viewport()->installEventFilter(this);
  refit_ = new QTimer(this);
  refit_->setSingleShot(true);
  refit_->setInterval(120);
  connect(refit_, &QTimer::timeout, this, &PreflightWindow::fit_map);
  splitter->addWidget(left);
  splitter->addWidget(scroll_);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({480, 780});  // the map is the larger half from the start
  outer->addWidget(splitter, 1);

  auto* buttons = new QHBoxLayout();
  save_png_ = new QPushButton(QStringLiteral("PNGで保存"), this);
  save_png_->setObjectName("preflight_save_png");
  save_csv_ = new QPushButton(QStringLiteral("CSVで保存"), this);
  save_csv_->setObjectName("preflight_save_csv");
  save_xlsx_ = new QPushButton(QStringLiteral("パッチ表を保存"), this);
  save_xlsx_->setObjectName("preflight_save_xlsx");
  save_pdf_ = new QPushButton(QStringLiteral("PDFで保存"), this);
  save_pdf_->setObjectName("preflight_save_pdf");
  console_check_ = new QPushButton(QStringLiteral("コンソールと照合"), this);
  console_check_->setObjectName("preflight_console_check");
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  // There is nothing to save or compare before a report is in; apply() and update_console_button()
  // switch these on. The close button is left out, so the window can be closed during a check.
  for (QPushButton* b : {save_png_, save_csv_, save_xlsx_, save_pdf_, console_check_}) {
    b->setEnabled(false);
  }
  buttons->addWidget(save_png_);
  buttons->addWidget(save_csv_);
  buttons->addWidget(save_xlsx_);
  buttons->addWidget(save_pdf_);
  buttons->addWidget(console_check_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  connect(save_png_, &QPushButton::clicked, this, &PreflightWindow::on_save_png);
  connect(save_csv_, &QPushButton::clicked, this, &PreflightWindow::on_save_csv);
  connect(save_xlsx_, &QPushButton::clicked, this, [this] { on_save_paperwork(false); });
  connect(save_pdf_, &QPushButton::clicked, this, [this] { on_save_paperwork(true); });
  connect(console_check_, &QPushButton::clicked, this, [this] { start_console_check(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Follows the current cell and not mouse clicks, so moving through the findings with the arrow
  // keys moves the map as well.
  connect(table_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { select_finding(row); });
}

PreflightWindow::~PreflightWindow() = default;

// Checks the patch on a run and shows the result when it arrives. The inputs are moved into a
// shared constant object that the run and the window both hold, so neither depends on the other's
// lifetime. On failure only the headline changes; no new report is applied.
void PreflightWindow::start_check(std::vector<addresslist::AddressRecord> records,
                                  console::TypeMatches type_matches,
                                  addresslist::IdWarnings id_warnings) {
  QPointer<PreflightWindow> self(this);
  // Measured before the run starts, because widgets may be touched only on the UI thread.
  const int width = map_width();
  auto inputs = std::make_shared<const Inputs>(
      Inputs{std::move(records), std::move(type_matches), std::move(id_warnings)});
  inputs_ = inputs;
  update_console_button();
  runs_->start([self, width, inputs] {
    auto result = std::make_shared<Result>();
    try {
      result->report =
          patch::check_patch(inputs->records, inputs->type_matches, inputs->id_warnings);
      result->layout =
          patch::layout_map(result->report, patch::slot_width_for(result->report, width));
      result->raster = patch::render_map(result->report, result->layout);
    } catch (const std::exception& error) {
      const QString message =
          QStringLiteral("⚠ パッチ確認に失敗しました: %1").arg(qs(error.what()));
      // Posted to the application object and not to the window, which may be gone by then. The
      // lambda runs on the UI thread, where the window is also deleted, so the test of self cannot
      // be overtaken by a deletion.
      QMetaObject::invokeMethod(
          qApp,
          [self, message] {
            if (self) self->headline_->setText(message);
          },
          Qt::QueuedConnection);
      return;
    }
    QMetaObject::invokeMethod(
        qApp,
        [self, result] {
          if (self) self->apply(result);
        },
        Qt::QueuedConnection);
  });
}

// Shows a finished report at once, doing the layout and drawing on the calling thread. It leaves
// inputs_ alone: if start_check() has never run, the paperwork and the console comparison stay
// unavailable.
void PreflightWindow::show_report(patch::PreflightReport report) {
  auto result = std::make_shared<Result>();
  result->report = std::move(report);
  result->layout =
      patch::layout_map(result->report, patch::slot_width_for(result->report, map_width()));
  result->raster = patch::render_map(result->report, result->layout);
  apply(std::move(result));
}

// Makes a result the current one: every check ends here, whether the workbook's, the console's or
// a report given directly. Runs on the UI thread.
void PreflightWindow::apply(std::shared_ptr<Result> result) {
  // A new shared object and not a change to the old one: a save still running holds the previous
  // report and goes on writing it undisturbed.
  report_ = std::make_shared<const patch::PreflightReport>(std::move(result->report));
  layout_ = std::move(result->layout);
  // The highlight holds fixture indexes into the previous report, which may mean other fixtures in
  // this one.
  highlight_.clear();
  map_->set_raster(std::move(result->raster));
  const bool clean = report_->errors == 0 && report_->warnings == 0;
  headline_->setText(qs((clean ? "✅ " : "⚠ ") + patch::report_headline(*report_)));
  headline_->setStyleSheet(clean ? QStringLiteral("color: #1a7f37;")
                                 : QStringLiteral("color: #c00000;"));
  // Comes after the report, layout and raster are replaced: changing the row count can move the
  // current cell and so call select_finding(), which draws with all three.
  fill_table();
  for (QPushButton* b : {save_png_, save_csv_}) b->setEnabled(true);
  // The paperwork needs the records and matches, which only start_check() hands over.
  for (QPushButton* b : {save_xlsx_, save_pdf_}) b->setEnabled(inputs_ != nullptr);
  update_console_button();
}

QString PreflightWindow::headline() const { return headline_->text(); }

// The width the map may take, in pixels. It does not depend on whether the vertical bar is showing
// at the moment, so a bar that appears or goes cannot change the slot width back and forth.
int PreflightWindow::map_width() {
  // Carries out any pending layout first; otherwise the scroll area could still report the size it
  // had before the latest change.
  if (layout()) layout()->activate();
  // The room beside the vertical bar, which a map of several universes always has.
  return scroll_->maximumViewportSize().width() - scroll_->verticalScrollBar()->sizeHint().width();
}

// Starting the running timer again puts it back to its full 120 ms, so a drag of the window edge
// ends in one redraw and not one per event. The event is only watched, and goes on to the viewport
// as usual.
bool PreflightWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && report_) {
    refit_->start();
  }
  return QWidget::eventFilter(watched, event);
}

void PreflightWindow::fit_map() {
  if (!report_) return;
  const int slot_w = patch::slot_width_for(*report_, map_width());
  // Compares the slot width that comes out of the layout, not the window's width: many widths give
  // the same slots, and then the raster on show is still right and the redraw is skipped.
  if (patch::layout_map(*report_, slot_w).slot_w == layout_.slot_w) return;
  layout_ = patch::layout_map(*report_, slot_w);
  // The report is the same, so the highlighted indexes still hold and the selection survives the
  // new size.
  map_->set_raster(patch::render_map(*report_, layout_, highlight_));
}

QString PreflightWindow::console_line() const { return console_line_->text(); }

// Gives the window its way to the console: take_snapshot is called at the start of each
// comparison, so it picks up the connection fields as they are then. An empty function keeps the
// comparison off.
void PreflightWindow::set_console_access(std::function<runs::FieldSnapshot()> take_snapshot,
                                         double time_scale) {
  take_snapshot_ = std::move(take_snapshot);
  time_scale_ = time_scale;
  update_console_button();
}

// Only after the workbook's own report is in, so that it can never land over the console's.
void PreflightWindow::update_console_button() {
  // Has to be called after a change to any of these four, as the button does not follow them by
  // itself.
  console_check_->setEnabled(inputs_ && report_ && take_snapshot_ && !console_running_);
}

// Fetches the console's patch on a run and checks the workbook against it. False, with nothing
// started, unless the same four conditions hold that enable the button, as a caller may come here
// without it.
bool PreflightWindow::start_console_check() {
  if (!inputs_ || !report_ || !take_snapshot_ || console_running_) return false;
  const runs::FieldSnapshot snapshot = take_snapshot_();
  // Set before the run starts and cleared in finish_console_check(), so at most one comparison is
  // under way for this window.
  console_running_ = true;
  update_console_button();
  setCursor(Qt::BusyCursor);
  console_line_->setStyleSheet(QString());
  // The comparison lists every fixture of the console, not only the workbook's: it must see the
  // ones the workbook lacks. On a large show that takes a while, which is said before it starts.
  console_line_->setText(QStringLiteral(
      "⏳ コンソールの全機材の一覧を取得しています(機材の多いショーでは時間がかかります)..."));
  console_line_->show();

  QPointer<PreflightWindow> self(this);
  const int width = map_width();
  // Everything the run needs is captured by value; it must not read members, as the window may be
  // closed while the console is still answering.
  runs_->start([self, width, inputs = inputs_, snapshot, time_scale = time_scale_] {
    std::shared_ptr<Result> result;
    QString line;
    bool failed = true;
    try {
      const patch::ConsolePatch console_patch =
          runs::fetch_console_patch(snapshot.host, runs::read_port(snapshot.port),
                                    snapshot.username, snapshot.password, time_scale);
      result = std::make_shared<Result>();
      result->report = patch::check_patch(inputs->records, inputs->type_matches,
                                          inputs->id_warnings, console_patch);
      result->layout =
          patch::layout_map(result->report, patch::slot_width_for(result->report, width));
      result->raster = patch::render_map(result->report, result->layout);
      line = qs(patch::console_summary_line(result->report));
      // Reached only when the fetch, the check, the drawing and the summary have all succeeded; a
      // throw from any of them leaves failed true, and the line is shown in red.
      failed = false;
    } catch (const console::MA2ConnectionError& error) {
      // The two console errors are shown in their own words, while the general handler puts a
      // sentence in front. They stand ahead of it because handlers are tried in order.
      line = qs(std::string("⚠ ") + error.what());
    } catch (const console::ListingUnreadableError& error) {
      line = qs(std::string("⚠ ") + error.what());
    } catch (const std::exception& error) {
      line = QStringLiteral("⚠ コンソールと照合できませんでした: %1").arg(qs(error.what()));
    }
    QMetaObject::invokeMethod(
        qApp,
        [self, result, line, failed] {
          if (self) self->finish_console_check(result, line, failed);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void PreflightWindow::finish_console_check(std::shared_ptr<Result> result, const QString& line,
                                           bool failed) {
  // Cleared first, because both update_console_button() and apply() read it to decide whether the
  // button comes back.
  console_running_ = false;
  unsetCursor();
  update_console_button();
  // A failure leaves the report as it was: the workbook's own check still holds.
  if (result) apply(std::move(result));
  console_line_->setStyleSheet(failed ? QStringLiteral("color: #c00000;") : QString());
  console_line_->setText(line);
  console_line_->show();
}

// Starts the table over for the current report. The counters keep rows_sized_ <= rows_made_ <=
// rows_total_, and a slice still scheduled from an earlier filling simply carries on with the new
// values.
void PreflightWindow::fill_table() {
  table_->clearContents();
  rows_total_ = static_cast<int>(report_->findings.size());
  rows_made_ = 0;
  rows_sized_ = 0;
  resize_after_fill_ = false;
  // All rows exist from the start, still empty, so the slices only put items into them and never
  // insert rows.
  table_->setRowCount(rows_total_);
  QHeaderView* columns = table_->horizontalHeader();
  // Back to the width of the header texts. fill_slice() only ever widens these columns, so without
  // this a report with short addresses would keep the width of the one before.
  for (const int col : {0, 3}) table_->setColumnWidth(col, columns->sectionSizeHint(col));
  fill_slice();
  detail_->setText(report_->findings.empty()
                       ? QString()
                       : QStringLiteral("一覧の行を選ぶと、マップ上の機材を表示します。"));
}

// One turn of work: makes up to 200 rows, then sizes up to 200, and schedules itself while any are
// left. With 450 findings the turns end at rows 200, 400 and 450. Once all rows are made the first
// half does nothing, and the same function serves to size them again.
void PreflightWindow::fill_slice() {
  const QColor error_colour("#c00000");
  const QColor warning_colour("#b06000");
  // Silences the table while items are set. The header is an object of its own, so its
  // sectionResized still arrives when a column is widened below.
  table_->blockSignals(true);
  const int made_until = std::min(rows_total_, rows_made_ + kRowsPerSlice);
  const QFontMetrics metrics(table_->font());
  // The item's text margin on both sides and 4 pixels to spare: a style value of 2 gives 2 * (2 +
  // 1) + 4 = 10.
  const int margin = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
  int widest[4] = {};
  for (int row = rows_made_; row < made_until; ++row) {
    const patch::Finding& f = report_->findings[static_cast<std::size_t>(row)];
    const QString cells[] = {qs(patch::severity_label(f.severity)), qs(patch::kind_label(f.kind)),
                             shown(patch::finding_fixtures_text(*report_, f)),
                             shown(patch::finding_addresses_text(*report_, f))};
    const QString message = shown(f.message);
    for (int col = 0; col < 4; ++col) {
      auto* item = new QTableWidgetItem(cells[col]);
      item->setToolTip(message);
      if (col == 0) {
        item->setForeground(f.severity == patch::Severity::Error ? error_colour : warning_colour);
      }
      table_->setItem(row, col, item);
      if (col == 0 || col == 3) {
        widest[col] = std::max(widest[col], metrics.horizontalAdvance(cells[col]) + margin);
      }
    }
  }
  rows_made_ = made_until;
  for (const int col : {0, 3}) {
    // Widens only, so a slice of short texts does not undo the width an earlier slice needed.
    if (widest[col] > table_->columnWidth(col)) table_->setColumnWidth(col, widest[col]);
  }
  table_->blockSignals(false);
  // Never past the rows made: a row without its texts would get the height of an empty one.
  const int sized_until = std::min(rows_made_, rows_sized_ + kRowsPerSlice);
  for (int row = rows_sized_; row < sized_until; ++row) table_->resizeRowToContents(row);
  rows_sized_ = sized_until;
  // The fixtures column changed its width during the filling, so rows sized earlier may have the
  // wrong height. Setting the count to 0 starts a second pass over all rows; the flag is dropped
  // first, or that pass would start another.
  if (!table_filling() && resize_after_fill_) {
    resize_after_fill_ = false;
    rows_sized_ = 0;
  }
  if (table_filling()) schedule_slice();
}

// Keeps at most one slice waiting, however many callers ask.
void PreflightWindow::schedule_slice() {
  if (slice_scheduled_) return;
  slice_scheduled_ = true;
  // A timer of 0 ms lets waiting input and painting go between slices. With this as its context it
  // is dropped if the window is deleted. The flag is cleared before the slice runs, so the slice
  // can schedule the next one.
  QTimer::singleShot(0, this, [this] {
    slice_scheduled_ = false;
    if (report_ && table_filling()) fill_slice();
  });
}

// Row heights follow the fixtures column's width, so a new width sizes every row again, in
// slices like the filling.
void PreflightWindow::resize_rows() {
  if (!report_) return;
  if (table_filling()) {
    // The widths settle while rows come in; one pass after the filling sizes them all again.
    resize_after_fill_ = true;
    return;
  }
  // Everything is made and sized here, so only the sizing starts over; the first 200 rows follow
  // at once and the rest in later turns.
  rows_sized_ = 0;
  fill_slice();
}

// The table's row is the index into the report's findings, so the rows must stay in report order.
// The row is -1 when no cell is current, and then nothing changes.
void PreflightWindow::select_finding(int row) {
  if (!report_ || row < 0 || row >= static_cast<int>(report_->findings.size())) return;
  const patch::Finding& finding = report_->findings[static_cast<std::size_t>(row)];
  detail_->setText(shown(finding.message));
  patch::Highlight next(finding.fixtures.begin(), finding.fixtures.end());
  // Collected before highlight_ is replaced: the old blocks must be redrawn to lose their marks,
  // the new ones to gain them. Going from a finding in block 0 to one in blocks 0 and 2 redraws 0
  // and 2, each once, and not the whole map.
  std::set<std::size_t> blocks = patch::blocks_of(*report_, layout_, highlight_);
  for (std::size_t block : patch::blocks_of(*report_, layout_, next)) blocks.insert(block);
  highlight_ = std::move(next);
  for (std::size_t block : blocks) {
    patch::draw_universe_block(map_->raster(), *report_, layout_, block, highlight_);
  }
  // The blocks were drawn into the pixels image_ points at, so a repaint is enough and no new
  // raster is set.
  map_->update();

  // Scroll to the first fixture that has a slot, else to its universe's heading.
  for (std::size_t index : finding.fixtures) {
    const patch::FixtureSpan& span = report_->spans[index];
    std::optional<patch::Rect> target;
    // The first shared channel comes before the fixture's own address, as the overlap may lie far
    // from where the fixture starts.
    if (finding.shared_first) target = layout_.slot_rect(span.universe, *finding.shared_first);
    // True when at least part of the span lies within channels 1 to kUniverseChannels. A span from
    // -3 to 4 passes, and the line below goes to channel 1, its first one on the map.
    if (!target && !span.empty() && span.last >= 1 &&
        span.address <= addresslist::kUniverseChannels) {
      target = layout_.slot_rect(span.universe, std::max<std::int64_t>(span.address, 1));
    }
    if (!target) {
      if (auto block = layout_.block_of(span.universe)) target = layout_.block_rect(*block);
    }
    if (target) {
      scroll_->ensureVisible(target->x + target->w / 2, target->y + target->h / 2, 120, 120);
      // The first fixture with a place on the map decides; the loop goes on only past those with
      // neither a slot nor a block.
      return;
    }
  }
}

// Saves on the calling thread and returns when done; start_png_save() is the one that does not
// hold up the window. Without a report it returns false and leaves *error as it was.
bool PreflightWindow::save_png(const QString& path, QString* error) const {
  return report_ && write_png(*report_, path, error);
}

bool PreflightWindow::start_png_save(const QString& path) {
  if (!report_) return false;
  // Drawing and encoding the map of 100,000 fixtures takes the better part of two seconds,
  // which the window would stand still for on its own thread.
  save_png_->setEnabled(false);
  QPointer<PreflightWindow> self(this);
  // Holds the report itself and not the window, so a later check or a closed window does not
  // affect the picture being written.
  runs_->start([self, report = report_, path] {
    QString error;
    const bool saved = write_png(*report, path, &error);
    QMetaObject::invokeMethod(
        qApp,
        [self, saved, error, path] {
          if (!self) return;
          // Given back before the outcome is looked at, so a failed save can be tried again.
          self->save_png_->setEnabled(true);
          if (!saved) {
            QMessageBox::critical(self, QStringLiteral("エラー"), error);
            return;
          }
          self->detail_->setText(
              QStringLiteral("保存しました: %1").arg(QDir::toNativeSeparators(path)));
        },
        Qt::QueuedConnection);
  });
  return true;
}

bool PreflightWindow::save_csv(const QString& path, QString* error) const {
  if (!report_) return false;
  const std::string csv = patch::findings_csv(*report_);
  return write_bytes(path, csv.data(), static_cast<qint64>(csv.size()), error);
}

void PreflightWindow::on_save_png() {
  // An empty path means the dialog was cancelled, and nothing is saved or said.
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PNGで保存"),
                                                    QStringLiteral("universe_map.png"),
                                                    QStringLiteral("PNG (*.png)"));
  if (!path.isEmpty()) start_png_save(path);
}

void PreflightWindow::on_save_csv() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("CSVで保存"),
                                                    QStringLiteral("patch_check.csv"),
                                                    QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  QString error;
  if (!save_csv(path, &error)) {
    QMessageBox::critical(this, QStringLiteral("エラー"), error);
    return;
  }
  detail_->setText(QStringLiteral("保存しました: %1").arg(QDir::toNativeSeparators(path)));
}

// The name the save dialog proposes: in the workbook's folder when there is a workbook path,
// otherwise a bare name without a folder.
QString PreflightWindow::default_save_path(const QString& extension) const {
  const QString name = qs(patch::default_paperwork_name(u8(workbook_path_), u8(extension)));
  if (workbook_path_.isEmpty()) return name;
  return QFileInfo(workbook_path_).dir().filePath(name);
}

bool PreflightWindow::save_xlsx(const QString& path, QString* error) const {
  return report_ && inputs_ &&
         write_xlsx(*report_, inputs_->records, inputs_->type_matches, path, error);
}

// Runs without a stopped callback, so it goes through to the end on the calling thread, however
// many pages there are.
bool PreflightWindow::save_pdf(const QString& path, QString* error) const {
  return report_ && inputs_ &&
         write_pdf(*report_, inputs_->records, inputs_->type_matches, pdf_title(),
                   QDate::currentDate(), path, error);
}

QString PreflightWindow::pdf_title() const {
  return workbook_path_.isEmpty() ? QStringLiteral("パッチ確認")
                                  : QFileInfo(workbook_path_).fileName();
}

// Writes the PDF or the workbook on a run. False, with nothing started, when the report or the
// inputs are not there. Both buttons are off until it ends, whichever of the two is being written.
bool PreflightWindow::start_paperwork_save(const QString& path, bool pdf) {
  if (!report_ || !inputs_) return false;
  // The workbook of 100,000 fixtures takes about a second, its PDF of thousands of pages far
  // longer: neither on the window's own thread.
  save_xlsx_->setEnabled(false);
  save_pdf_->setEnabled(false);
  QPointer<PreflightWindow> self(this);
  // Title and date are taken here on the UI thread, so the PDF carries the day on which the save
  // was asked for even if it finishes after midnight.
  runs_->start([self, runs = runs_, report = report_, inputs = inputs_, path, pdf,
                title = pdf_title(), date = QDate::currentDate()] {
    QString error;
    // A PDF of a thousand pages gives way to the program closing, page by page.
    const bool saved =
        pdf ? write_pdf(*report, inputs->records, inputs->type_matches, title, date, path, &error,
                        [runs] { return runs->stopping(); })
            : write_xlsx(*report, inputs->records, inputs->type_matches, path, &error);
    QMetaObject::invokeMethod(
        qApp,
        [self, saved, error, path] {
          if (!self) return;
          self->save_xlsx_->setEnabled(true);
          self->save_pdf_->setEnabled(true);
          if (!saved) {
            QMessageBox::critical(self, QStringLiteral("エラー"), error);
            return;
          }
          self->detail_->setText(
              QStringLiteral("保存しました: %1").arg(QDir::toNativeSeparators(path)));
        },
        Qt::QueuedConnection);
  });
  return true;
}

void PreflightWindow::on_save_paperwork(bool pdf) {
  const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
  QString path = QFileDialog::getSaveFileName(
      this, pdf ? QStringLiteral("PDFで保存") : QStringLiteral("パッチ表を保存"),
      default_save_path(extension),
      pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // Adds the extension only to a name without any suffix: "patch" becomes "patch.pdf", while a
  // suffix the user typed stays as it is.
  if (QFileInfo(path).suffix().isEmpty()) path += extension;
  start_paperwork_save(path, pdf);
}

}  // namespace plexaro::app
