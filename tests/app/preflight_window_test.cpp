// The patch check window on the offscreen platform: filled from a real load and match, saving
// its map and findings, and following a finding on the map.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/preflight_window.h"
#include "patch/map/universe_map.h"
#include "road_support.h"

namespace plexaro::app::testing {
namespace {

using patch::FindingKind;

// Checks PreflightWindow in two ways. One case loads a workbook through the app and the console
// simulator, opens the window with btn_preflight and compares the table, the on-screen map, the
// CSV and the PNG with findings worked out by hand. The other cases build the window directly and
// hand it records, as a finished report through show_report or as a check still to run through
// start_check. A started check, a resize and a close take effect through the event loop, so the
// tests wait with process_until before they look at the outcome. Screen positions come from
// map_layout(), which follows the window's width, and picture positions from layout_map(report).
std::vector<std::string> column(const QTableWidget* table, int col) {
  std::vector<std::string> cells;
  for (int row = 0; row < table->rowCount(); ++row) {
    cells.push_back(table->item(row, col)->text().toStdString());
  }
  return cells;
}

// Cells and headings whose text the column cuts: wider than the column on one line and, where
// the cell wraps, taller than its row.
std::vector<std::string> cut_cells(const QTableWidget* table) {
  std::vector<std::string> cut;
  // Item views keep the focus frame margin plus one pixel free on both sides of a cell's text, so
  // the room for text is the column width less this.
  const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  const QFontMetrics fm(table->font());
  for (int col = 0; col < table->columnCount(); ++col) {
    const int width = table->columnWidth(col);
    const QString heading = table->horizontalHeaderItem(col)->text();
    if (fm.horizontalAdvance(heading) + margin > width) cut.push_back(heading.toStdString());
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString text = table->item(row, col)->text();
      if (fm.horizontalAdvance(text) + margin <= width) continue;
      // The height of 100000 leaves the wrapped text free to grow downwards, so the result tells
      // how tall the row would have to be.
      const QRect wrapped =
          fm.boundingRect(QRect(0, 0, width - margin, 100000), Qt::TextWordWrap, text);
      // Word wrap breaks only between words: a single word longer than the column still comes out
      // too wide, which the width test catches.
      if (!table->wordWrap() || wrapped.width() > width - margin ||
          wrapped.height() > table->rowHeight(row)) {
        cut.push_back(text.toStdString());
      }
    }
  }
  return cut;
}

// False when the wait runs out. Callers assert on it, because the table and report() are read
// straight afterwards.
bool wait_for_report(const PreflightWindow& window) {
  return process_until([&] { return window.has_report(); });
}

// The empty subclass gives these tests a suite name of their own on top of the RoadTest setup.
class PreflightWindowTest : public RoadTest {};

TEST_F(PreflightWindowTest, ShowsTheOverlapAndThe512CrossingOfALoadedRigAndSavesThem) {
  start_road();
  // Spot 2 starts inside Spot 1 (1.010-1.016 shared); the Par at 2.510 runs to 2.513.
  choose_workbook(write_columns(book_path("rig.xlsx"), {{"Zeta Spot (16ch) 1", 1, 1, 1, "FOH"},
                                                        {"Zeta Spot (16ch) 2", 2, 1, 10, "FOH"},
                                                        {"LED Par 64 (4ch) 1", 11, 2, 510, ""}}),
                  false);
  ASSERT_EQ(press_and_serve(app->btn_load_match, column_answers()), "✅ 読み込み・照合 完了")
      << log_contents();
  ASSERT_EQ(app->working_data().type_matches().size(), 2u);

  // The paperwork is named after the workbook that was read, not one picked since.
  const QString read_from = app->excel_path->text();
  app->excel_path->setText(QString::fromStdString(book_path("next.xlsx")));
  app->btn_preflight->click();
  auto* window = app->root->findChild<PreflightWindow*>("preflight_window");
  ASSERT_NE(window, nullptr);
  QPointer<PreflightWindow> alive(window);
  ASSERT_TRUE(wait_for_report(*window));
  EXPECT_EQ(QFileInfo(window->default_save_path(QStringLiteral(".pdf"))).absoluteFilePath(),
            QFileInfo(read_from).dir().absoluteFilePath(QStringLiteral("rig_パッチ表.pdf")));

  EXPECT_EQ(window->windowTitle(), QStringLiteral("パッチ確認"));
  EXPECT_EQ(window->headline().toStdString(),
            "⚠ エラー 2 件、警告 0 件が見つかりました(3台、2ユニバース)。");
  const QTableWidget* table = window->findings_table();
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"エラー", "エラー"}));
  EXPECT_EQ(column(table, 1), (std::vector<std::string>{"チャンネル重複", "512超え"}));
  EXPECT_EQ(column(table, 2),
            (std::vector<std::string>{"'Zeta Spot (16ch) 1' (ID 1) / 'Zeta Spot (16ch) 2' (ID 2)",
                                      "'LED Par 64 (4ch) 1' (ID 11)"}));
  EXPECT_EQ(column(table, 3),
            (std::vector<std::string>{"1.001-1.016 / 1.010-1.025", "2.510-2.513"}));

  // At the window's first size every cell and heading shows its whole text, and the map all
  // 32 slots of a row.
  process_until([] { return false; }, 300);
  EXPECT_EQ(window->size(), QSize(1280, 780));
  EXPECT_EQ(cut_cells(table), std::vector<std::string>{});
  const patch::MapLayout& shown = window->map_layout();
  const QWidget* viewport = window->map_area()->viewport();
  for (std::int64_t universe : {1, 2}) {
    const patch::Rect last = *shown.slot_rect(universe, 32);
    EXPECT_LE(last.x + last.w, viewport->width()) << universe;
  }
  EXPECT_EQ(window->map_area()->horizontalScrollBar()->maximum(), 0);
  std::printf("check window at 1280 x 780: map slots %d px wide, map %d px in a %d px view\n",
              shown.slot_w, shown.width, viewport->width());

  const auto png = appdata.dir() / "map.png";
  const auto csv = appdata.dir() / "findings.csv";
  QString error;
  ASSERT_TRUE(window->save_png(QString::fromStdString(png.string()), &error))
      << error.toStdString();
  ASSERT_TRUE(window->save_csv(QString::fromStdString(csv.string()), &error))
      << error.toStdString();
  // The button's way, as a run: the same bytes, and the line under the table says where.
  const auto png_of_run = appdata.dir() / "map of the run.png";
  const QString saved = QString::fromStdString(png_of_run.string());
  ASSERT_TRUE(window->start_png_save(saved));
  EXPECT_TRUE(process_until([&] {
    return window->findChild<QLabel*>("preflight_detail")->text() ==
           QStringLiteral("保存しました: %1").arg(saved);
  }));
  EXPECT_TRUE(window->findChild<QPushButton*>("preflight_save_png")->isEnabled());
  EXPECT_EQ(read_file(png_of_run), read_file(png));

  // The CSV: one line per finding under the heading, both fixtures of the clash named.
  const std::string text = read_file(csv);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF重要度,種類,機材,アドレス,詳細\r\n", 0), 0u);
  EXPECT_NE(text.find("エラー,チャンネル重複,'Zeta Spot (16ch) 1' (ID 1) / 'Zeta Spot (16ch) 2' "
                      "(ID 2),1.001-1.016 / 1.010-1.025,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("エラー,512超え,'LED Par 64 (4ch) 1' (ID 11),2.510-2.513,"),
            std::string::npos)
      << text;

  // The PNG: the shared channels red, the crossing fixture's slots hatched.
  QImage image(QString::fromStdString(png.string()));
  ASSERT_FALSE(image.isNull());
  image = image.convertToFormat(QImage::Format_RGBA8888);
  const auto& report = window->report();
  const auto layout = patch::layout_map(report);
  EXPECT_EQ(image.width(), layout.width);
  EXPECT_EQ(image.height(), layout.height);
  const auto colour_at = [&](std::int64_t universe, std::int64_t channel) {
    const patch::Rect r = *layout.slot_rect(universe, channel);
    return image.pixelColor(r.x + r.w - 3, r.y + r.h - 3);
  };
  const QColor red(patch::kSharedColour.r, patch::kSharedColour.g, patch::kSharedColour.b);
  EXPECT_EQ(colour_at(1, 12), red);
  EXPECT_NE(colour_at(1, 5), red);
  EXPECT_NE(colour_at(1, 20), red);
  const patch::Rect crossing = *layout.slot_rect(2, 511);
  int ink = 0;
  for (int y = crossing.y + 1; y < crossing.y + crossing.h; ++y) {
    for (int x = crossing.x + 1; x < crossing.x + crossing.w; ++x) {
      if (image.pixelColor(x, y) == QColor(40, 40, 48)) ++ink;
    }
  }
  EXPECT_GT(ink, crossing.w);  // stripes, not a stray pixel

  window->close();  // deletes itself
  EXPECT_TRUE(process_until([&] { return alive.isNull(); }));
}

// Sixty 8-channel pars, ten to a universe, placed back to back: i = 0 gives 1-8, i = 8 gives 65-72
// and i = 9 gives 73-80. Moving the last one to 70 makes 608 and 609 the one overlapping pair, far
// down the map.
std::vector<addresslist::AddressRecord> six_universes() {
  std::vector<addresslist::AddressRecord> records;
  for (int u = 1; u <= 6; ++u) {
    for (int i = 0; i < 10; ++i) {
      addresslist::AddressRecord r;
      r.type_name = "Par";
      r.fixture_name_raw = "Par " + std::to_string(u * 100 + i);
      r.channel_count = 8;
      r.fixture_id = u * 100 + i;
      r.universe = u;
      r.address = 1 + 8 * i;
      records.push_back(r);
    }
  }
  records.back().address = 70;  // shares 70..72 with the fixture before it in universe 6
  return records;
}

TEST(PreflightWindowMap, ChoosingAFindingHighlightsItsFixturesAndScrollsToThem) {
  auto window = std::make_unique<PreflightWindow>();
  // The unique_ptr owns the window here. If closing also deleted it, it would be destroyed twice.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // Small enough that universe 6 starts out of view; otherwise the scroll checks below would prove
  // nothing.
  window->resize(900, 500);
  window->show();
  // The empty arguments leave the report without type matches, which yields the no-matching
  // warning used at the end.
  window->show_report(patch::check_patch(six_universes(), {}, {}));
  QTableWidget* table = window->findings_table();
  ASSERT_EQ(table->item(0, 1)->text(), QStringLiteral("チャンネル重複"));
  QScrollBar* bar = window->map_area()->verticalScrollBar();
  EXPECT_EQ(bar->value(), 0);

  // Selecting the row has to move the map at once: the highlight and scroll position are read with
  // no event processing in between.
  table->setCurrentCell(0, 0);
  const auto& finding = window->report().findings[0];
  EXPECT_EQ(window->highlight(),
            patch::Highlight(finding.fixtures.begin(), finding.fixtures.end()));
  EXPECT_GT(bar->value(), 0);  // universe 6 lies below the first screen
  // Channel 70 is the first shared one. Its slot must lie wholly between the top and bottom of the
  // visible part.
  const patch::Rect target = *window->map_layout().slot_rect(6, 70);
  EXPECT_GE(target.y, bar->value());
  EXPECT_LE(target.y + target.h, bar->value() + window->map_area()->viewport()->height());

  // The no-matching warning has no fixture: the highlight goes.
  const int last = table->rowCount() - 1;
  // Table rows and report findings share one order, so a row number serves as the index into
  // findings.
  ASSERT_EQ(window->report().findings[static_cast<std::size_t>(last)].kind,
            FindingKind::NoMatching);
  table->setCurrentCell(last, 0);
  EXPECT_TRUE(window->highlight().empty());
}

// A report of a thousand findings: the rows come in slices on later turns of the event loop,
// so that showing it never holds the window still, and end up as a table filled at once would be.
TEST(PreflightWindowMap, ALongListOfFindingsIsFilledInSlicesAndComplete) {
  auto window = std::make_unique<PreflightWindow>();
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->resize(900, 500);
  window->show();
  std::vector<addresslist::AddressRecord> stacked;
  for (std::int64_t id = 1; id <= 46; ++id) {
    stacked.push_back({"Spot " + std::to_string(id), "Spot", 16, id, 1, 1, ""});
  }
  window->show_report(patch::check_patch(stacked, {}, {}));
  QTableWidget* table = window->findings_table();
  const int rows = static_cast<int>(window->report().findings.size());
  ASSERT_EQ(rows, 46 * 45 / 2 + 1);  // every pair and the no-matching warning
  EXPECT_EQ(table->rowCount(), rows);
  EXPECT_TRUE(window->table_filling());
  EXPECT_NE(table->item(0, 3), nullptr);
  EXPECT_EQ(table->item(rows - 1, 3), nullptr);

  ASSERT_TRUE(process_until([&] { return !window->table_filling(); }));
  for (int row = 0; row < rows; ++row) {
    const patch::Finding& f = window->report().findings[static_cast<std::size_t>(row)];
    ASSERT_NE(table->item(row, 3), nullptr) << row;
    EXPECT_EQ(table->item(row, 1)->text().toStdString(), patch::kind_label(f.kind)) << row;
    EXPECT_EQ(table->item(row, 3)->text().toStdString(),
              patch::finding_addresses_text(window->report(), f))
        << row;
  }
  EXPECT_EQ(cut_cells(table), std::vector<std::string>{});
  // A narrower fixtures column sizes every row again, in slices as well.
  window->resize(600, 500);
  ASSERT_TRUE(process_until([&] { return !window->table_filling(); }));
  EXPECT_EQ(cut_cells(table), std::vector<std::string>{});
}

TEST(PreflightWindowMap, TheMapFitsItsWidthAgainAfterAResizeDownToTheLegibleSlot) {
  auto window = std::make_unique<PreflightWindow>();
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->resize(1280, 780);
  window->show();
  window->show_report(patch::check_patch(six_universes(), {}, {}));
  // Reads the layout and the viewport anew on each call, since both change with every resize
  // below.
  const auto fits = [&] {
    return window->map_layout().width <= window->map_area()->viewport()->width();
  };
  EXPECT_TRUE(fits());
  const int first = window->map_layout().slot_w;

  // Narrower: smaller slots, still 32 across.
  window->resize(1000, 780);
  // The new layout does not come with resize() itself, so the slot width is polled for up to 3
  // seconds.
  ASSERT_TRUE(process_until([&] { return window->map_layout().slot_w < first; }, 3000));
  EXPECT_TRUE(fits());
  EXPECT_GE(window->map_layout().slot_w, patch::kMinSlotW);

  // Too narrow for legible slots: the smallest ones, and the map scrolls sideways.
  window->resize(500, 780);
  ASSERT_TRUE(process_until([&] { return window->map_layout().slot_w == patch::kMinSlotW; }, 3000));
  // A scroll range above zero means the map is wider than its viewport.
  EXPECT_TRUE(process_until(
      [&] { return window->map_area()->horizontalScrollBar()->maximum() > 0; }, 3000));

  // Wider again: never above the full-size slots of the saved picture.
  window->resize(2400, 780);
  ASSERT_TRUE(process_until(
      [&] { return window->map_layout().slot_w == patch::layout_map(window->report()).slot_w; },
      3000));
}

TEST(PreflightWindowMap, AWindowClosedBeforeItsCheckEndsIsLeftAlone) {
  // A raw new on purpose: this window keeps its deletion on close, and the QPointer only observes
  // it.
  QPointer<PreflightWindow> window(new PreflightWindow());
  window->show();
  window->start_check(six_universes(), {}, {});
  // No events are processed between start_check and close, so a queued result cannot have been
  // delivered before the window closes.
  window->close();
  EXPECT_TRUE(process_until([&] { return window.isNull(); }));
  process_until([] { return false; }, 300);  // the check's queued result lands on nothing
}

}  // namespace
}  // namespace plexaro::app::testing
