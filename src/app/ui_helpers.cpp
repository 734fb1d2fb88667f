#include "app/ui_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace plexaro::app {

QFont sized_font(int point_size, bool bold) {
  QFont font = QApplication::font();
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

void set_text_colour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

void add_with_margins(QBoxLayout* box, QWidget* widget, int left, int top, int right, int bottom,
                      int stretch, Qt::Alignment alignment) {
  auto* cell = new QVBoxLayout;
  cell->setContentsMargins(left, top, right, bottom);
  cell->setSpacing(0);
  cell->addWidget(widget, stretch, alignment);
  box->addLayout(cell, stretch);
}

int width_for_chars(const QWidget* widget, int chars) {
  // Frame and inner padding of the entry, on top of the characters themselves.
  constexpr int kPadding = 10;
  return QFontMetrics(widget->font()).averageCharWidth() * chars + kPadding;
}

QSize FixedRowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(row_height_);
  return size;
}

int tallest_row_height(const QAbstractItemView* view, int rows) {
  int height = view->fontMetrics().height();
  for (int row = 0; row < rows; ++row) height = std::max(height, view->sizeHintForRow(row));
  return height;
}

}  // namespace plexaro::app
