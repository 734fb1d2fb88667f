// The options of the choice dialog as a list model, and the filter that narrows them. Rows are
// made only as the view draws them, so a console library of 168,000 types opens as fast as a
// dozen columns. UI thread only.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace plexaro::app {

class ChoiceListModel : public QAbstractListModel {
 public:
  // texts: what each option shows; keys: each option's text as text::search_key folds it (the
  // same length as texts), or empty to fold the texts when a filter is first set.
  ChoiceListModel(QStringList texts, QStringList keys, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Shows only the options whose text holds every word of `filter` (split at white space),
  // compared as text::search_key folds both; every option for an empty or blank filter.
  void set_filter(const QString& filter);
  // The option shown at a row, and the row that shows an option (-1 where it is filtered out).
  std::size_t option_at(int row) const;
  int row_of(std::size_t option) const;

 private:
  QStringList texts_;
  QStringList keys_;
  bool filtered_ = false;
  QStringList words_;      // the filter's folded words, where filtered_
  std::vector<int> rows_;  // the options shown, in their order, where filtered_
};

}  // namespace plexaro::app
