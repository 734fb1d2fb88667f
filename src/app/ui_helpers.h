// Small widget helpers shared by the window and its dialogs. UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QProxyStyle>
#include <QString>
#include <QStyledItemDelegate>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/display_text.h"

class QAbstractItemView;
class QBoxLayout;
class QLayout;
class QWidget;

namespace plexaro::app {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string u8(const QString& text) { return text.toStdString(); }
inline std::filesystem::path to_path(const QString& text) {
  return std::filesystem::path(text.toStdU16String());
}

// A name or message as a dialog, a table cell or a tooltip shows it (elide_for_display).
inline QString shown(std::string_view utf8) {
  return QString::fromStdString(elide_for_display(utf8));
}
inline QString shown(const QString& text) {
  // Any text this short has at most kDisplayChars characters: nothing to convert.
  if (static_cast<std::size_t>(text.size()) <= kDisplayChars) return text;
  return shown(text.toStdString());
}

// The application's default font family at the given point size.
// Every top-level window opens inside the available area of its screen (the taskbar left out),
// shrunk to it where it is larger: a 1366 x 768 screen, or 1920 x 1080 at 150 %, is smaller
// than some of our windows' sizes. keep_on_screen moves the window no further than that needs;
// place_in_middle_of_screen centres it (the main window's first place).
void keep_on_screen(QWidget* window);
void place_in_middle_of_screen(QWidget* window);

QFont sized_font(int point_size, bool bold);
void set_text_colour(QWidget* widget, const QColor& colour);
// Adds widget to box inside its own margins (left, top, right, bottom).
void add_with_margins(QBoxLayout* box, QWidget* widget, int left, int top, int right, int bottom,
                      int stretch = 0, Qt::Alignment alignment = {});
// The width of an entry or list that holds `chars` characters (digits wide).
int width_for_chars(const QWidget* widget, int chars);

// Gives every row of a view the same height. Texts in Japanese or with a sign such as the
// warning mark are drawn in a fallback font with a taller line, so natural row heights differ
// and a view sized for a number of rows would cut its last rows off.
class FixedRowHeightDelegate : public QStyledItemDelegate {
 public:
  FixedRowHeightDelegate(int row_height, QObject* parent)
      : QStyledItemDelegate(parent), row_height_(row_height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  int row_height() const { return row_height_; }

 private:
  int row_height_;
};

// Draws a labelled frame with its title on the frame's top line and the contents right under
// the title, as native Windows frames do; the platform style otherwise. Styles that put the
// title above the frame spend a text line per frame, which the log needs more.
class TitleOnBorderStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
};

// The tallest natural row height of the view's rows so far, and at least that of one text
// line in the view's font.
int tallest_row_height(const QAbstractItemView* view, int rows);

}  // namespace plexaro::app
