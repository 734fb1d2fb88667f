// Small widget helpers shared by the window and its dialogs. UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <filesystem>
#include <string>

class QBoxLayout;
class QLayout;
class QWidget;

namespace plexaro::app {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string u8(const QString& text) { return text.toStdString(); }
inline std::filesystem::path to_path(const QString& text) {
  return std::filesystem::path(text.toStdU16String());
}

// The application's default font family at the given point size.
QFont sized_font(int point_size, bool bold);
void set_text_colour(QWidget* widget, const QColor& colour);
// Adds widget to box inside its own margins (left, top, right, bottom).
void add_with_margins(QBoxLayout* box, QWidget* widget, int left, int top, int right, int bottom,
                      int stretch = 0, Qt::Alignment alignment = {});
// The width of an entry or list that holds `chars` average characters.
int width_for_chars(const QWidget* widget, int chars);

}  // namespace plexaro::app
