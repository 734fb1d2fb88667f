// The patch PDF: the pages are planned first (every row measured, so that the page count is
// known for the footers), then drawn. Sizes are in millimetres on the page and turned into the
// writer's device units where they are drawn.
#include "app/patch_pdf.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "addresslist/address_record.h"
#include "app/ui_helpers.h"
#include "patch/map/universe_map.h"
#include "patch/report/patch_tables.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace plexaro::app {
namespace {

using addresslist::kUniverseChannels;

constexpr int kResolution = 600;  // device units per inch
constexpr double kContentW = 297.0 - 2 * 10.0;
constexpr double kContentH = 210.0 - 2 * 10.0;
constexpr double kFooterH = 5;
constexpr double kBodyBottom = kContentH - kFooterH - 1;
constexpr double kFrameGap = 5;

// The map's grid: 32 slots of 8.4 mm by 3.6 mm, the channel numbers of each row at its left.
constexpr double kRowLabelW = 8;
constexpr double kSlotW = (kContentW - kRowLabelW) / patch::kMapColumns;
constexpr double kSlotH = 3.6;

// Table texts: the point size, and the room around a cell's text.
constexpr double kTablePt = 6.5;
constexpr double kPadX = 0.8;
constexpr double kPadY = 0.4;
// A cell shows at most this many characters; a name as long as a page would be no table.
constexpr int kMaxCellChars = 400;

const QColor kInk(30, 30, 36);
const QColor kFaint(110, 110, 120);
const QColor kRule(190, 190, 198);
const QColor kHeaderFill(228, 228, 234);
const QColor kStripeFill(245, 245, 248);
const QColor kSharedFill(255, 185, 185);
const QColor kErrorInk(170, 0, 0);
const QColor kWarningInk(140, 80, 0);

// Japanese text in a font the writer can embed: the CJK faces that Debian and Windows ship,
// else the application's own.
QString pdf_family() {
  const QStringList families = QFontDatabase::families();
  for (const char* name : {"Noto Sans CJK JP", "Yu Gothic", "Meiryo", "MS Gothic"}) {
    if (families.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
  }
  return QGuiApplication::font().family();
}

QColor lighter_for_print(patch::Rgba c) {
  const auto up = [](int v) { return v + (255 - v) * 45 / 100; };
  return QColor(up(c.r), up(c.g), up(c.b));
}

QString cell_text(const std::string& text) {
  QString shown_text = QString::fromStdString(text);
  if (shown_text.size() > kMaxCellChars) shown_text = shown_text.left(kMaxCellChars) + "…";
  return shown_text;
}

struct Column {
  QString heading;
  double width;  // mm
};

struct Row {
  QStringList cells;
  QColor ink = kInk;
  double height = 0;  // mm, with its padding
};

// Rows [first, last) of a table in a frame of a page.
struct Frame {
  double x = 0, y = 0, w = 0, h = 0;
  std::size_t first = 0, last = 0;
};

struct Page {
  enum class Kind { Findings, Universe } kind = Kind::Findings;
  bool continued = false;
  std::size_t universe = 0;  // index into report.universes
  double table_top = 0;
  std::vector<Frame> frames;
};

class PdfDocument {
 public:
  explicit PdfDocument(QBuffer* out, const QString& title) : writer_(out) {
    writer_.setPageSize(QPageSize(QPageSize::A4));
    writer_.setPageOrientation(QPageLayout::Landscape);
    writer_.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    writer_.setResolution(kResolution);
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("Plexaro"));
    family_ = pdf_family();
  }

  double u(double mm) const { return mm * kResolution / 25.4; }
  QRectF rect(double x, double y, double w, double h) const { return {u(x), u(y), u(w), u(h)}; }
  // Fonts and their metrics are made once each: a table of 100,000 rows measures and draws
  // 600,000 cells. The references stay valid for the document's life.
  const QFont& font(double pt, bool bold = false) { return face(pt, bold).font; }
  const QFontMetricsF& metrics(const QFont& f) {
    const auto found = by_font_.find(&f);
    if (found != by_font_.end()) return found->second->metrics;
    return face(f.pointSizeF(), f.bold()).metrics;
  }

  // The lines that the text takes at this width (mm): one where it fits, else as many as the
  // wrap at word boundaries (or anywhere, inside a word longer than the width) makes.
  int lines(const QFont& f, const QString& text, double width) {
    const QFontMetricsF& fm = metrics(f);
    if (fm.horizontalAdvance(text) <= u(width)) return 1;
    QTextLayout layout(text, f, &writer_);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(u(width));
      ++count;
    }
    layout.endLayout();
    return std::max(count, 1);
  }
  double line_height(const QFont& f) { return metrics(f).height() * 25.4 / kResolution; }

  void text(double x, double y, double width, const QFont& f, const QString& s, const QColor& ink,
            Qt::Alignment align = Qt::AlignLeft) {
    const QFontMetricsF& fm = metrics(f);
    if (painter_.font() != f) painter_.setFont(f);
    if (painter_.pen().color() != ink) painter_.setPen(ink);
    const double advance = fm.horizontalAdvance(s);
    if (advance <= u(width)) {
      double left = u(x);
      if (align & Qt::AlignRight) left += u(width) - advance;
      if (align & Qt::AlignHCenter) left += (u(width) - advance) / 2;
      painter_.drawText(QPointF(left, u(y) + fm.ascent()), s);
      return;
    }
    QTextLayout layout(s, f, &writer_);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    double top = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(u(width));
      line.setPosition(QPointF(0, top));
      top += fm.height();
    }
    layout.endLayout();
    layout.draw(&painter_, QPointF(u(x), u(y)));
  }

  bool begin() { return painter_.begin(&writer_); }
  void new_page() { writer_.newPage(); }
  bool end() { return painter_.end(); }
  QPainter& painter() { return painter_; }

 private:
  static QTextOption wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
  }

  QPdfWriter writer_;
  QPainter painter_;
  struct Face {
    QFont font;
    QFontMetricsF metrics;
  };
  const Face& face(double pt, bool bold) {
    const std::pair<int, bool> key{static_cast<int>(pt * 10 + 0.5), bold};
    auto found = faces_.find(key);
    if (found == faces_.end()) {
      QFont f(family_);
      f.setPointSizeF(pt);
      f.setBold(bold);
      found =
          faces_.emplace(key, std::make_unique<Face>(Face{f, QFontMetricsF(f, &writer_)})).first;
      by_font_.emplace(&found->second->font, found->second.get());
    }
    return *found->second;
  }
  QString family_;
  std::map<std::pair<int, bool>, std::unique_ptr<Face>> faces_;
  std::map<const QFont*, const Face*> by_font_;
};

// ---- Tables ----

double header_height(PdfDocument& doc, const std::vector<Column>& columns) {
  const QFont& bold = doc.font(kTablePt, true);
  int most = 1;
  for (const Column& c : columns)
    most = std::max(most, doc.lines(bold, c.heading, c.width - 2 * kPadX));
  return most * doc.line_height(bold) + 2 * kPadY;
}

void measure(PdfDocument& doc, const std::vector<Column>& columns, std::vector<Row>& rows) {
  const QFont& f = doc.font(kTablePt);
  const double line = doc.line_height(f);
  for (Row& row : rows) {
    int most = 1;
    for (int c = 0; c < row.cells.size(); ++c) {
      most = std::max(
          most, doc.lines(f, row.cells[c], columns[static_cast<std::size_t>(c)].width - 2 * kPadX));
    }
    row.height = most * line + 2 * kPadY;
  }
}

// Lays the rows into the frames that frames_of gives for each page (first page or not), as
// many rows as fit under the header of each frame, at least one; at least one page.
std::vector<std::vector<Frame>> flow(const std::vector<Row>& rows, double header_h,
                                     const std::function<std::vector<Frame>(bool)>& frames_of) {
  std::vector<std::vector<Frame>> pages;
  std::size_t next = 0;
  do {
    std::vector<Frame> frames = frames_of(pages.empty());
    std::vector<Frame> used;
    for (Frame frame : frames) {
      if (next >= rows.size() && !used.empty()) break;
      frame.first = next;
      double y = header_h;
      while (next < rows.size() && (next == frame.first || y + rows[next].height <= frame.h)) {
        y += rows[next].height;
        ++next;
      }
      frame.last = next;
      used.push_back(frame);
    }
    pages.push_back(std::move(used));
  } while (next < rows.size());
  return pages;
}

void draw_table(PdfDocument& doc, const std::vector<Column>& columns, const std::vector<Row>& rows,
                const Frame& frame, double header_h) {
  QPainter& p = doc.painter();
  const QFont& bold = doc.font(kTablePt, true);
  const QFont& plain = doc.font(kTablePt);
  p.fillRect(doc.rect(frame.x, frame.y, frame.w, header_h), kHeaderFill);
  double x = frame.x;
  for (const Column& c : columns) {
    doc.text(x + kPadX, frame.y + kPadY, c.width - 2 * kPadX, bold, c.heading, kInk);
    x += c.width;
  }
  double y = frame.y + header_h;
  QPen rule(kRule);
  rule.setWidthF(doc.u(0.1));
  for (std::size_t r = frame.first; r < frame.last; ++r) {
    const Row& row = rows[r];
    if ((r - frame.first) % 2 == 1)
      p.fillRect(doc.rect(frame.x, y, frame.w, row.height), kStripeFill);
    x = frame.x;
    for (int c = 0; c < row.cells.size(); ++c) {
      const Column& column = columns[static_cast<std::size_t>(c)];
      doc.text(x + kPadX, y + kPadY, column.width - 2 * kPadX, plain, row.cells[c], row.ink);
      x += column.width;
    }
    y += row.height;
    p.setPen(rule);
    p.drawLine(QPointF(doc.u(frame.x), doc.u(y)), QPointF(doc.u(frame.x + frame.w), doc.u(y)));
  }
  QPen edge(kInk);
  edge.setWidthF(doc.u(0.2));
  p.setPen(edge);
  p.drawLine(QPointF(doc.u(frame.x), doc.u(frame.y + header_h)),
             QPointF(doc.u(frame.x + frame.w), doc.u(frame.y + header_h)));
}

// ---- The universe map ----

bool visible(const patch::FixtureSpan& s) {
  return !s.empty() && s.last >= 1 && s.address <= kUniverseChannels;
}

// The slot of channel 1..512 in the grid whose top left is (x0, y0).
QRectF slot(const PdfDocument& doc, double x0, double y0, std::int64_t channel) {
  const auto index = static_cast<int>(channel - 1);
  return doc.rect(x0 + (index % patch::kMapColumns) * kSlotW,
                  y0 + (index / patch::kMapColumns) * kSlotH, kSlotW, kSlotH);
}

// Pieces of channels [lo, hi] that lie in one grid row each.
template <typename F>
void for_each_row_piece(std::int64_t lo, std::int64_t hi, F f) {
  while (lo <= hi) {
    const std::int64_t row_end = ((lo - 1) / patch::kMapColumns + 1) * patch::kMapColumns;
    const std::int64_t piece_end = std::min(hi, row_end);
    f(lo, piece_end);
    lo = piece_end + 1;
  }
}

enum class Hatch { Cross, Stripes, Lines };

// Lines drawn by hand, not a brush pattern: a pattern's cell is a few device pixels, which
// prints as a flat grey.
void hatch(PdfDocument& doc, const QRectF& r, Hatch kind) {
  QPainter& p = doc.painter();
  p.save();
  p.setClipRect(r);
  QPen pen(kInk);
  pen.setWidthF(doc.u(0.12));
  p.setPen(pen);
  const double step = doc.u(kind == Hatch::Lines ? 0.7 : 1.0);
  if (kind == Hatch::Lines) {
    for (double y = r.top() + step / 2; y < r.bottom(); y += step) {
      p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
  } else {
    for (double d = -r.height(); d < r.width(); d += step) {
      p.drawLine(QPointF(r.left() + d, r.bottom()), QPointF(r.left() + d + r.height(), r.top()));
      if (kind == Hatch::Cross) {
        p.drawLine(QPointF(r.left() + d, r.top()), QPointF(r.left() + d + r.height(), r.bottom()));
      }
    }
  }
  p.restore();
}

// Each workbook type of the universe keyed A, B, ... Z, AA, ... in the order of its index: the
// legend shows the key in the type's swatch and the map beside each fixture's ID, so that the
// types part on a page printed without colour.
std::map<std::size_t, QString> type_keys(const patch::PreflightReport& report,
                                         const std::vector<std::size_t>& spans) {
  std::map<std::size_t, QString> keys;
  for (std::size_t i : spans) {
    if (!report.spans[i].console_only) keys.emplace(report.spans[i].type_index, QString());
  }
  std::size_t n = 0;
  for (auto& [index, key] : keys) {
    for (std::size_t k = n++;; k = k / 26 - 1) {
      key.prepend(QChar(static_cast<char16_t>(u'A' + k % 26)));
      if (k < 26) break;
    }
  }
  return keys;
}

// `spans`: the indexes of the universe's spans, in report order.
void draw_map(PdfDocument& doc, const patch::PreflightReport& report, std::size_t at, double top,
              const std::vector<std::size_t>& spans) {
  QPainter& p = doc.painter();
  const double x0 = kRowLabelW;
  const QFont& label_font = doc.font(5.5);
  for (int row = 0; row < patch::kMapRows; ++row) {
    doc.text(0, top + row * kSlotH + 0.6, kRowLabelW - 1.2, label_font,
             QString::number(row * patch::kMapColumns + 1), kFaint, Qt::AlignRight);
  }
  const patch::SharedChannels none;
  const patch::SharedChannels& shared =
      at < report.shared_channels.size() ? report.shared_channels[at] : none;
  const auto is_shared = [&](std::int64_t c) {
    return shared.test(static_cast<std::size_t>(c - 1));
  };

  std::vector<std::size_t> members;
  for (std::size_t i : spans) {
    if (visible(report.spans[i])) members.push_back(i);
  }
  const std::map<std::size_t, QString> keys = type_keys(report, spans);
  // Fills: the type's colour, made lighter for print; the console's own fixtures grey.
  for (std::size_t i : members) {
    const auto& s = report.spans[i];
    const QColor fill = lighter_for_print(patch::span_colour(s));
    for_each_row_piece(std::max<std::int64_t>(s.address, 1), std::min(s.last, kUniverseChannels),
                       [&](std::int64_t lo, std::int64_t hi) {
                         const QRectF a = slot(doc, x0, top, lo);
                         const QRectF b = slot(doc, x0, top, hi);
                         p.fillRect(QRectF(a.topLeft(), b.bottomRight()), fill);
                       });
  }
  // What must also read in black and white: shared channels cross-hatched on pale red, the
  // part of a span outside the universe striped, the console's fixtures lined.
  for (std::size_t i : members) {
    const auto& s = report.spans[i];
    const bool leaves = s.address < 1 || s.last > kUniverseChannels;
    for_each_row_piece(std::max<std::int64_t>(s.address, 1), std::min(s.last, kUniverseChannels),
                       [&](std::int64_t lo, std::int64_t hi) {
                         const QRectF r(slot(doc, x0, top, lo).topLeft(),
                                        slot(doc, x0, top, hi).bottomRight());
                         if (leaves) hatch(doc, r, Hatch::Stripes);
                         if (s.console_only) hatch(doc, r, Hatch::Lines);
                       });
  }
  for (std::int64_t c = 1; c <= kUniverseChannels; ++c) {
    if (!is_shared(c)) continue;
    const QRectF r = slot(doc, x0, top, c);
    p.fillRect(r, kSharedFill);
    hatch(doc, r, Hatch::Cross);
  }
  // The grid, then every fixture outlined row piece by row piece.
  QPen grid(kRule);
  grid.setWidthF(doc.u(0.1));
  p.setPen(grid);
  for (int col = 0; col <= patch::kMapColumns; ++col) {
    const double x = doc.u(x0 + col * kSlotW);
    p.drawLine(QPointF(x, doc.u(top)), QPointF(x, doc.u(top + patch::kMapRows * kSlotH)));
  }
  for (int row = 0; row <= patch::kMapRows; ++row) {
    const double y = doc.u(top + row * kSlotH);
    p.drawLine(QPointF(doc.u(x0), y), QPointF(doc.u(x0 + patch::kMapColumns * kSlotW), y));
  }
  QPen outline(kInk);
  outline.setWidthF(doc.u(0.3));
  p.setPen(outline);
  p.setBrush(Qt::NoBrush);
  for (std::size_t i : members) {
    const auto& s = report.spans[i];
    for_each_row_piece(std::max<std::int64_t>(s.address, 1), std::min(s.last, kUniverseChannels),
                       [&](std::int64_t lo, std::int64_t hi) {
                         p.drawRect(QRectF(slot(doc, x0, top, lo).topLeft(),
                                           slot(doc, x0, top, hi).bottomRight()));
                       });
  }
  // Each fixture's ID in its first slot, on white where the slot is hatched; a long ID in a
  // one-channel fixture is set smaller until it fits.
  std::vector<bool> labelled(kUniverseChannels + 2, false);
  for (std::size_t i : members) {
    const auto& s = report.spans[i];
    const std::int64_t c0 = std::max<std::int64_t>(s.address, 1);
    if (labelled[static_cast<std::size_t>(c0)]) continue;
    labelled[static_cast<std::size_t>(c0)] = true;
    const std::int64_t row_end = ((c0 - 1) / patch::kMapColumns + 1) * patch::kMapColumns;
    const double room = (std::min({s.last, row_end, kUniverseChannels}) - c0 + 1) * kSlotW - 0.8;
    const QString id = QString::number(s.fixture_id);
    const QFont* f = &doc.font(6);
    for (double pt = 6; pt >= 3.5; pt -= 0.5) {
      f = &doc.font(pt);
      if (doc.metrics(*f).horizontalAdvance(id) <= doc.u(room)) break;
    }
    const QFontMetricsF& fm = doc.metrics(*f);
    const QRectF r = slot(doc, x0, top, c0);
    const double w = fm.horizontalAdvance(id);
    const QPointF at(r.left() + doc.u(0.5), r.top() + (r.height() - fm.height()) / 2);
    if (is_shared(c0) || s.address < 1 || s.last > kUniverseChannels || s.console_only) {
      p.fillRect(QRectF(at.x() - doc.u(0.2), at.y(), w + doc.u(0.4), fm.height()), Qt::white);
    }
    p.setFont(*f);
    p.setPen(s.console_only ? kFaint : kInk);
    p.drawText(QPointF(at.x(), at.y() + fm.ascent()), id);
    // The type's key at the right of the fixture's first row, where it clears the ID.
    const auto key = keys.find(s.type_index);
    if (s.console_only || key == keys.end()) continue;
    const QFont& key_font = doc.font(f->pointSizeF(), true);
    const QFontMetricsF& km = doc.metrics(key_font);
    const double key_w = km.horizontalAdvance(key->second);
    const double right = r.left() + doc.u(room + 0.1);
    if (at.x() + w + doc.u(0.8) + key_w > right) continue;
    const QPointF key_at(right - key_w, at.y());
    if (s.last > kUniverseChannels || is_shared(std::min({s.last, row_end, kUniverseChannels}))) {
      p.fillRect(QRectF(key_at.x() - doc.u(0.2), key_at.y(), key_w + doc.u(0.4), km.height()),
                 Qt::white);
    }
    p.setFont(key_font);
    p.drawText(QPointF(key_at.x(), key_at.y() + km.ascent()), key->second);
  }
}

struct LegendItem {
  QString name;
  QColor fill;
  std::optional<Hatch> hatch;
  QString key;  // a workbook type's key, shown in its swatch
};

// Swatches and names in rows across the width; the height it took (mm).
double draw_legend(PdfDocument& doc, const std::vector<LegendItem>& items, double top, bool draw) {
  const QFont& f = doc.font(6.5);
  const QFontMetricsF& fm = doc.metrics(f);
  const double line = doc.line_height(f) + 0.6;
  double x = 0, y = top;
  for (const LegendItem& item : items) {
    const double width = 4 + 1 + fm.horizontalAdvance(item.name) * 25.4 / kResolution + 4;
    if (x > 0 && x + width > kContentW) {
      x = 0;
      y += line;
    }
    if (draw) {
      const QRectF swatch = doc.rect(x, y + 0.4, 4, line - 1.4);
      doc.painter().fillRect(swatch, item.fill);
      if (item.hatch) hatch(doc, swatch, *item.hatch);
      QPen pen(kInk);
      pen.setWidthF(doc.u(0.2));
      doc.painter().setPen(pen);
      doc.painter().setBrush(Qt::NoBrush);
      doc.painter().drawRect(swatch);
      if (!item.key.isEmpty()) {
        doc.text(x, y + 0.4 + (line - 1.4 - doc.line_height(doc.font(5.5, true))) / 2, 4,
                 doc.font(5.5, true), item.key, kInk, Qt::AlignHCenter);
      }
      doc.text(x + 5, y, width - 5, f, item.name, kInk);
    }
    x += width;
  }
  return y + line - top;
}

std::vector<LegendItem> legend_of(const patch::PreflightReport& report, std::size_t at,
                                  const std::vector<std::size_t>& spans) {
  std::map<std::size_t, QString> types;
  const std::map<std::size_t, QString> keys = type_keys(report, spans);
  bool console = false;
  bool leaves = false;
  for (std::size_t i : spans) {
    const auto& s = report.spans[i];
    if (s.console_only) {
      console = true;
    } else {
      types.emplace(s.type_index, qs(s.type_name));
    }
    leaves = leaves || (visible(s) && (s.address < 1 || s.last > kUniverseChannels));
  }
  std::vector<LegendItem> items;
  for (const auto& [index, name] : types) {
    items.push_back(
        {name, lighter_for_print(patch::type_colour(index)), std::nullopt, keys.at(index)});
  }
  if (report.universes[at].shared > 0) {
    items.push_back({QStringLiteral("重複"), kSharedFill, Hatch::Cross, {}});
  }
  if (leaves) items.push_back({QStringLiteral("1〜512の範囲外"), Qt::white, Hatch::Stripes, {}});
  if (console) {
    items.push_back({QStringLiteral("コンソール上の既存機材"),
                     lighter_for_print(patch::kConsoleColour),
                     Hatch::Lines,
                     {}});
  }
  return items;
}

// ---- The pages ----

constexpr double kUniverseMapTop = 12.5;

QString summary_line(const patch::PreflightReport& report, std::size_t at) {
  const patch::UniverseSummary& u = report.universes[at];
  QString line =
      QStringLiteral("機材 %1台 / 使用 %2/512ch / 空き %3ch / 最大連続空き %4ch / 重複 %5ch")
          .arg(u.fixtures)
          .arg(u.used)
          .arg(u.free)
          .arg(u.largest_free_run)
          .arg(u.shared);
  if (report.console)
    line += QStringLiteral(" / コンソール上の既存機材 %1台").arg(u.console_fixtures);
  return line;
}

class PdfBuilder {
 public:
  PdfBuilder(const PatchPdfInput& input, QBuffer* out)
      : in_(input),
        report_(*input.report),
        doc_(out, QStringLiteral("%1 パッチ表").arg(input.workbook_name)) {
    for (std::size_t i = 0; i < report_.spans.size(); ++i) {
      by_universe_[report_.spans[i].universe].push_back(i);
    }
  }

  int build() {
    if (!doc_.begin()) throw std::runtime_error("PDFを作成できません");
    plan_findings();
    for (std::size_t at = 0; at < report_.universes.size(); ++at) {
      check_stopped();
      plan_universe(at);
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      check_stopped();
      if (i > 0) doc_.new_page();
      draw_page(i);
    }
    if (!doc_.end()) throw std::runtime_error("PDFを書き終えられません");
    return static_cast<int>(pages_.size());
  }

 private:
  void check_stopped() {
    if (in_.stopped && in_.stopped()) {
      // The painter let go first, so that the writer is not left with a page under way.
      doc_.end();
      throw std::runtime_error("PDFの作成を中止しました");
    }
  }

  double title_block_height() {
    return 9 + 6 + doc_.line_height(doc_.font(10, true)) + 1 + console_height() + 6;
  }
  double console_height() {
    if (!report_.console) return 0;
    const QFont& f = doc_.font(8.5);
    return doc_.lines(f, qs(patch::console_summary_line(report_)), kContentW) *
               doc_.line_height(f) +
           1;
  }

  void plan_findings() {
    finding_columns_ = {{QStringLiteral("重要度"), 14},
                        {QStringLiteral("種類"), 36},
                        {QStringLiteral("機材"), 70},
                        {QStringLiteral("アドレス"), 38},
                        {QStringLiteral("詳細"), kContentW - 14 - 36 - 70 - 38}};
    for (const patch::Finding& f : report_.findings) {
      Row row;
      row.cells = {qs(patch::severity_label(f.severity)), qs(patch::kind_label(f.kind)),
                   cell_text(patch::finding_fixtures_text(report_, f)),
                   cell_text(patch::finding_addresses_text(report_, f)), cell_text(f.message)};
      row.ink = f.severity == patch::Severity::Error ? kErrorInk : kWarningInk;
      finding_rows_.push_back(std::move(row));
    }
    measure(doc_, finding_columns_, finding_rows_);
    finding_header_h_ = header_height(doc_, finding_columns_);
    const double first_top = title_block_height();
    const auto layout = flow(finding_rows_, finding_header_h_, [&](bool first) {
      const double top = first ? first_top : 9;
      return std::vector<Frame>{{0, top, kContentW, kBodyBottom - top}};
    });
    for (std::size_t i = 0; i < layout.size(); ++i) {
      Page page;
      page.kind = Page::Kind::Findings;
      page.continued = i > 0;
      page.frames = layout[i];
      pages_.push_back(std::move(page));
    }
  }

  void plan_universe(std::size_t at) {
    if (fixture_columns_.empty()) {
      const double w = (kContentW - kFrameGap) / 2;
      fixture_columns_ = {{QStringLiteral("ID"), 11},
                          {QStringLiteral("機材名"), 38},
                          {QStringLiteral("MA2タイプ"), 33},
                          {QStringLiteral("アドレス"), 11},
                          {QStringLiteral("終了"), 11},
                          {QStringLiteral("設置場所"), w - 11 - 38 - 33 - 11 - 11}};
      fixture_header_h_ = header_height(doc_, fixture_columns_);
    }
    const std::vector<std::size_t>& in_universe = spans_of(at);
    std::vector<std::size_t> spans;
    for (std::size_t i : in_universe) {
      if (!report_.spans[i].console_only) spans.push_back(i);
    }
    // In patch order, as the crew walks the universe.
    std::stable_sort(spans.begin(), spans.end(), [&](std::size_t a, std::size_t b) {
      return report_.spans[a].address < report_.spans[b].address;
    });
    std::vector<Row> rows;
    rows.reserve(spans.size());
    for (std::size_t i : spans) {
      const auto& s = report_.spans[i];
      const auto match = in_.type_matches->find(s.type_name);
      const console::FixtureTypeEntry* entry =
          match == in_.type_matches->end() ? nullptr : &match->second;
      const std::string position =
          s.record_index < in_.records->size() ? (*in_.records)[s.record_index].position : "";
      Row row;
      row.cells = {QString::number(s.fixture_id),
                   cell_text(s.name),
                   cell_text(patch::console_type_text(entry)),
                   qs(patch::format_address(s.universe, s.address)),
                   qs(patch::last_channel_text(s)),
                   cell_text(position)};
      rows.push_back(std::move(row));
    }
    measure(doc_, fixture_columns_, rows);
    const double legend_h = draw_legend(doc_, legend_of(report_, at, in_universe), 0, false);
    const double first_top = kUniverseMapTop + patch::kMapRows * kSlotH + 1.5 + legend_h + 1.5;
    const double half = (kContentW - kFrameGap) / 2;
    const auto layout = flow(rows, fixture_header_h_, [&](bool first) {
      const double top = first ? first_top : 12.5;
      return std::vector<Frame>{{0, top, half, kBodyBottom - top},
                                {half + kFrameGap, top, half, kBodyBottom - top}};
    });
    universe_rows_[at] = std::move(rows);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      Page page;
      page.kind = Page::Kind::Universe;
      page.universe = at;
      page.continued = i > 0;
      page.table_top = i == 0 ? first_top : 12.5;
      page.frames = layout[i];
      pages_.push_back(std::move(page));
    }
  }

  void draw_footer(std::size_t index) {
    const QFont& f = doc_.font(6.5);
    const double y = kContentH - kFooterH + 1;
    doc_.text(
        0, y, kContentW * 0.7, f,
        QStringLiteral("%1  パッチ表  %2").arg(in_.workbook_name, in_.date.toString(Qt::ISODate)),
        kFaint);
    doc_.text(kContentW * 0.7, y, kContentW * 0.3, f,
              QStringLiteral("%1 / %2").arg(index + 1).arg(pages_.size()), kFaint, Qt::AlignRight);
  }

  void draw_page(std::size_t index) {
    const Page& page = pages_[index];
    if (page.kind == Page::Kind::Findings) {
      if (!page.continued) {
        doc_.text(0, 0, kContentW, doc_.font(16, true),
                  QStringLiteral("%1 パッチ表").arg(in_.workbook_name), kInk);
        doc_.text(0, 9, kContentW, doc_.font(8.5),
                  QStringLiteral("作成日 %1  ·  Plexaro").arg(in_.date.toString(Qt::ISODate)),
                  kFaint);
        const QFont& headline = doc_.font(10, true);
        const bool clean = report_.errors == 0 && report_.warnings == 0;
        doc_.text(0, 15, kContentW, headline, qs(patch::report_headline(report_)),
                  clean ? kInk : kErrorInk);
        if (report_.console) {
          doc_.text(0, 15 + doc_.line_height(headline) + 1, kContentW, doc_.font(8.5),
                    qs(patch::console_summary_line(report_)), kInk);
        }
      } else {
        doc_.text(0, 0, kContentW, doc_.font(12, true), QStringLiteral("所見(続き)"), kInk);
      }
      if (finding_rows_.empty()) {
        doc_.text(0, page.frames.front().y, kContentW, doc_.font(9),
                  QStringLiteral("所見はありません。"), kInk);
      } else {
        for (const Frame& frame : page.frames) {
          draw_table(doc_, finding_columns_, finding_rows_, frame, finding_header_h_);
        }
      }
    } else {
      const auto& u = report_.universes[page.universe];
      const QString heading = page.continued ? QStringLiteral("ユニバース %1(続き)").arg(u.universe)
                                             : QStringLiteral("ユニバース %1").arg(u.universe);
      doc_.text(0, 0, kContentW * 0.6, doc_.font(13, true), heading, kInk);
      doc_.text(kContentW * 0.6, 1.5, kContentW * 0.4, doc_.font(7.5), in_.workbook_name, kFaint,
                Qt::AlignRight);
      doc_.text(0, 6.5, kContentW, doc_.font(8), summary_line(report_, page.universe), kInk);
      if (!page.continued) {
        draw_map(doc_, report_, page.universe, kUniverseMapTop, spans_of(page.universe));
        draw_legend(doc_, legend_of(report_, page.universe, spans_of(page.universe)),
                    kUniverseMapTop + patch::kMapRows * kSlotH + 1.5, true);
      }
      const auto& rows = universe_rows_.at(page.universe);
      if (rows.empty()) {
        doc_.text(0, page.table_top, kContentW, doc_.font(8),
                  QStringLiteral("このユニバースにExcelの機材はありません。"), kFaint);
      } else {
        for (const Frame& frame : page.frames) {
          draw_table(doc_, fixture_columns_, rows, frame, fixture_header_h_);
        }
      }
    }
    draw_footer(index);
  }

  const std::vector<std::size_t>& spans_of(std::size_t at) const {
    static const std::vector<std::size_t> none;
    const auto found = by_universe_.find(report_.universes[at].universe);
    return found == by_universe_.end() ? none : found->second;
  }

  const PatchPdfInput& in_;
  const patch::PreflightReport& report_;
  std::map<std::int64_t, std::vector<std::size_t>> by_universe_;
  PdfDocument doc_;
  std::vector<Page> pages_;
  std::vector<Column> finding_columns_;
  std::vector<Row> finding_rows_;
  double finding_header_h_ = 0;
  std::vector<Column> fixture_columns_;
  double fixture_header_h_ = 0;
  std::map<std::size_t, std::vector<Row>> universe_rows_;
};

}  // namespace

QByteArray patch_pdf(const PatchPdfInput& input, int* pages) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PdfBuilder builder(input, &buffer);
    const int count = builder.build();
    if (pages != nullptr) *pages = count;
  }
  return bytes;
}

bool save_patch_pdf(const QString& path, const PatchPdfInput& input, QString* error) {
  try {
    const QByteArray bytes = patch_pdf(input);
    const std::filesystem::path target = to_path(path);
    platform::write_file_atomically(target, [&](const std::filesystem::path& temp) {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.constData(), bytes.size());
      out.close();
      if (!out) {
        throw std::runtime_error("ファイルを書き込めません: " + platform::utf8_from_path(target));
      }
    });
    return true;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = qs(e.what());
    return false;
  }
}

}  // namespace plexaro::app
