// The choice dialog's list as the tests read and answer it: its rows' texts, and a row chosen
// as a click would choose it.
#pragma once

#include <QDialog>
#include <QItemSelectionModel>
#include <QListView>
#include <QString>

namespace plexaro::app::testing {

inline QListView* choice_list(const QDialog* dialog) {
  return dialog->findChild<QListView*>("choice_list");
}
inline int row_count(const QListView* list) { return list->model()->rowCount(); }
inline QString row_text(const QListView* list, int row) {
  return list->model()->index(row, 0).data().toString();
}
inline int row_of_text(const QListView* list, const QString& text) {
  for (int row = 0; row < row_count(list); ++row) {
    if (row_text(list, row) == text) return row;
  }
  return -1;
}
inline void choose_row(QListView* list, int row) {
  list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

}  // namespace plexaro::app::testing
