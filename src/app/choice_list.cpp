#include "app/choice_list.h"

#include <algorithm>
#include <utility>

#include "app/ui_helpers.h"
#include "text/text.h"

namespace plexaro::app {

ChoiceListModel::ChoiceListModel(QStringList texts, QStringList keys, QObject* parent)
    : QAbstractListModel(parent), texts_(std::move(texts)), keys_(std::move(keys)) {}

int ChoiceListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return filtered_ ? static_cast<int>(rows_.size()) : static_cast<int>(texts_.size());
}

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  // The row is cut at the list's width; the tooltip shows the rest.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    return texts_[static_cast<qsizetype>(option_at(index.row()))];
  }
  return {};
}

namespace {

// The filter's words, folded as the options are.
QStringList filter_words(const QString& filter) {
  QStringList words;
  std::u32string word;
  const auto take = [&] {
    if (!word.empty()) words.push_back(qs(text::to_utf8(word)));
    word.clear();
  };
  for (const char32_t c : text::to_u32(text::search_key(u8(filter)))) {
    if (text::is_white_space(c)) {
      take();
    } else {
      word.push_back(c);
    }
  }
  take();
  return words;
}

}  // namespace

void ChoiceListModel::set_filter(const QString& filter) {
  QStringList words = filter_words(filter);
  // Typing on narrows what is shown already: an option that holds each new word holds each old
  // word that lies inside one of them, so only the rows shown need looking at.
  const bool narrowing =
      filtered_ && std::all_of(words_.begin(), words_.end(), [&words](const QString& old) {
        return std::any_of(words.begin(), words.end(),
                           [&old](const QString& w) { return w.contains(old); });
      });
  beginResetModel();
  if (!words.isEmpty() && keys_.size() != texts_.size()) {
    keys_.clear();
    keys_.reserve(texts_.size());
    for (const QString& t : texts_) keys_.push_back(qs(text::search_key(u8(t))));
  }
  const auto holds_every_word = [this, &words](int option) {
    const QString& key = keys_[option];
    return std::all_of(words.begin(), words.end(),
                       [&key](const QString& w) { return key.contains(w); });
  };
  if (words.isEmpty()) {
    rows_.clear();
  } else if (narrowing) {
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&](int option) { return !holds_every_word(option); }),
                rows_.end());
  } else {
    rows_.clear();
    for (int i = 0; i < static_cast<int>(keys_.size()); ++i) {
      if (holds_every_word(i)) rows_.push_back(i);
    }
  }
  filtered_ = !words.isEmpty();
  words_ = std::move(words);
  endResetModel();
}

std::size_t ChoiceListModel::option_at(int row) const {
  return static_cast<std::size_t>(filtered_ ? rows_[static_cast<std::size_t>(row)] : row);
}

int ChoiceListModel::row_of(std::size_t option) const {
  if (!filtered_)
    return option < static_cast<std::size_t>(texts_.size()) ? static_cast<int>(option) : -1;
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), static_cast<int>(option));
  return it != rows_.end() && *it == static_cast<int>(option) ? static_cast<int>(it - rows_.begin())
                                                              : -1;
}

}  // namespace plexaro::app
