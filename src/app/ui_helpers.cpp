/*
 * Fits top-level windows into the available area of their screen and supplies shared font, colour,
 * layout and row-height helpers, plus a style that sets a group box's title on its frame line.
 * Placement takes the screen area and frame margins from Qt, hands plain rectangles to fit_inside
 * and applies what comes back. The style paints from the same rectangles that it reports for
 * layout, so the two stay in step.
 */
#include "app/ui_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "app/window_geometry.h"

namespace plexaro::app {

namespace {

Geometry geometry_of(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The window system knows a window's frame once the window exists; it is made here (as show()
// would make it) so that the frame is counted before the window first appears.
FrameMargins frame_of(QWidget* window) {
  if (window->windowHandle() == nullptr) window->winId();
  const QWindow* handle = window->windowHandle();
  // With no handle the margins count as zero, and the callers then fit the client area alone.
  if (handle == nullptr) return {};
  const QMargins m = handle->frameMargins();
  return {m.left(), m.top(), m.right(), m.bottom()};
}

// The screen is picked by the window's middle, so a window across two screens belongs to the one
// that holds its centre. A middle outside every screen falls back to the window's own screen, then
// to the primary one; the empty rectangle at the end makes both callers leave the window where it
// is.
QRect available_area_for(const QWidget* window) {
  const QPoint middle = window->pos() + QPoint(window->width() / 2, window->height() / 2);
  const QScreen* screen = QGuiApplication::screenAt(middle);
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void apply(QWidget* window, const Geometry& g) {
  window->resize(g.width, g.height);
  window->move(g.x, g.y);
}

}  // namespace

// Reads the window's present position and size, so both must be set before the call.
void keep_on_screen(QWidget* window) {
  const QRect area = available_area_for(window);
  if (area.isEmpty()) return;
  const QPoint at = window->pos();
  apply(window, fit_inside({at.x(), at.y(), window->width(), window->height()}, frame_of(window),
                           geometry_of(area)));
}

void place_in_middle_of_screen(QWidget* window) {
  const QRect area = available_area_for(window);
  if (area.isEmpty()) return;
  const FrameMargins frame = frame_of(window);
  // Only the fitted size is used from here; the area's corner is just a starting point, and the
  // position is worked out below.
  const Geometry fitted =
      fit_inside({area.x(), area.y(), window->width(), window->height()}, frame, geometry_of(area));
  const int outer_width = fitted.width + frame.left + frame.right;
  const int outer_height = fitted.height + frame.top + frame.bottom;
  // The outer size is centred, frame included. In an area 1920 wide at x 0, a client width of 1000
  // with borders of 8 and 8 is 1016 outside, so x becomes 452.
  apply(window, {area.x() + (area.width() - outer_width) / 2,
                 area.y() + (area.height() - outer_height) / 2, fitted.width, fitted.height});
}

QFont sized_font(int point_size, bool bold) {
  QFont font = QApplication::font();
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

void set_text_colour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  // Both roles are set because widgets differ in which one they draw with: labels use WindowText,
  // entry fields and views use Text.
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

void add_with_margins(QBoxLayout* box, QWidget* widget, int left, int top, int right, int bottom,
                      int stretch, Qt::Alignment alignment) {
  // The widget gets a layout of its own because box has no margins per item. The stretch is given
  // twice, inside the cell and for the cell within box, so that the widget grows along with its
  // cell.
  auto* cell = new QVBoxLayout;
  cell->setContentsMargins(left, top, right, bottom);
  cell->setSpacing(0);
  cell->addWidget(widget, stretch, alignment);
  box->addLayout(cell, stretch);
}

// With digits 7 pixels wide, 20 characters give 7 * 20 + 10 = 150 pixels.
int width_for_chars(const QWidget* widget, int chars) {
  // Frame and inner padding of the entry, on top of the characters themselves.
  constexpr int kPadding = 10;
  // A character is the width of a digit, as entry widths are usually counted: the average
  // width that CJK fonts report counts their ideographs and would double every field.
  return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * chars + kPadding;
}

QSize FixedRowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // Only the height is overridden; the width still follows the item's content.
  size.setHeight(row_height_);
  return size;
}

namespace {
constexpr int kTitleIndent = 8;
constexpr int kTitlePad = 3;  // blank beside the title where the frame line stops
}  // namespace

QRect TitleOnBorderStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl sub, const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  // Group boxes without a title or with a check box stay with the base style. drawComplexControl
  // makes the same test, and the two must agree, or the painting would use rectangles of the other
  // layout.
  if (control != CC_GroupBox || box == nullptr || box->text.isEmpty() ||
      (box->subControls & SC_GroupBoxCheckBox)) {
    return QProxyStyle::subControlRect(control, option, sub, widget);
  }
  const QRect r = option->rect;
  const int title_h = option->fontMetrics.height();
  const int title_w = option->fontMetrics.horizontalAdvance(box->text) + 2 * kTitlePad;
  switch (sub) {
    case SC_GroupBoxFrame:
      // The frame starts half a title height down, so its top line runs through the middle of the
      // title. With a title 16 high, the frame begins 8 below the box's top and the contents 17
      // below it.
      return r.adjusted(0, title_h / 2, 0, 0);
    case SC_GroupBoxLabel:
      return QRect(r.left() + kTitleIndent, r.top(), title_w, title_h);
    case SC_GroupBoxContents:
      return r.adjusted(3, title_h + 1, -3, -2);
    default:
      return QProxyStyle::subControlRect(control, option, sub, widget);
  }
}

void TitleOnBorderStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex* option, QPainter* painter,
                                            const QWidget* widget) const {
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (control != CC_GroupBox || box == nullptr || box->text.isEmpty() ||
      (box->subControls & SC_GroupBoxCheckBox)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
  // The frame is drawn here rather than by the base style, which may reserve the title's
  // height above its frame line once more.
  const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
  painter->save();
  // The label is cut out of the clip region, which leaves the gap in the frame line where the
  // title goes.
  QRegion around(option->rect);
  around -= label;
  painter->setClipRegion(around);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(box->palette.window().color().darker(140), 1));
  painter->setBrush(box->palette.window().color().darker(103));
  // Moving the edges in by half a pixel centres the one-pixel pen on whole pixels, so the straight
  // lines stay sharp under antialiasing.
  painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  // The clip must be lifted before the title is drawn, since it excludes exactly the title's
  // rectangle.
  painter->restore();
  proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                        box->state & State_Enabled, box->text, QPalette::WindowText);
}

int tallest_row_height(const QAbstractItemView* view, int rows) {
  int height = view->fontMetrics().height();
  // sizeHintForRow gives -1 for a row it cannot measure; the maximum ignores that, so an empty
  // view yields the font's height.
  for (int row = 0; row < rows; ++row) height = std::max(height, view->sizeHintForRow(row));
  return height;
}

}  // namespace plexaro::app
