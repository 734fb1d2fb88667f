#include "app/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/choice_list.h"
#include "app/ui_helpers.h"
#include "text/text.h"

namespace plexaro::app {
namespace {

constexpr int kChoiceRowsAtMost = 12;

// The tallest natural height of some rows: the first ones, the first that hold more than ASCII
// (a fallback font, Japanese say, may draw them taller) and others spread over the list.
// Measuring each of 168,000 rows would hold the window for seconds.
int sampled_row_height(const QAbstractItemView* view, const QStringList& texts) {
  constexpr int kFirst = 64;
  constexpr int kBeyondAscii = 32;
  constexpr int kSpread = 64;
  const int rows = static_cast<int>(texts.size());
  int height = tallest_row_height(view, std::min(rows, kFirst));
  int beyond_ascii = 0;
  for (int row = kFirst; row < rows && beyond_ascii < kBeyondAscii; ++row) {
    const QString& text = texts[row];
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
      height = std::max(height, view->sizeHintForRow(row));
      ++beyond_ascii;
    }
  }
  if (rows > kFirst) {
    for (int i = 1; i <= kSpread; ++i) {
      const int row =
          kFirst + static_cast<int>(static_cast<long long>(rows - kFirst) * i / (kSpread + 1));
      height = std::max(height, view->sizeHintForRow(row));
    }
  }
  return height;
}

QDialog* secondary_window(QWidget* parent, const QString& name, const QString& title,
                          Qt::WindowFlags extra = {}) {
  auto* dialog = new QDialog(parent, Qt::Dialog | extra);
  dialog->setObjectName(name);
  dialog->setWindowTitle(title);
  // Closing deletes the dialog and its child widgets, so a caller must not use the returned
  // pointer after that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* box = new QVBoxLayout(dialog);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  return dialog;
}

// The cast holds only for dialogs made by secondary_window, which installs a QVBoxLayout; another
// layout type here would be undefined behaviour.
QVBoxLayout* box_of(QDialog* dialog) { return static_cast<QVBoxLayout*>(dialog->layout()); }

// Delivers the answer once, whichever way the window ends.
template <class T>
struct Answer {
  // Must hold a callable: invoking an empty std::function throws.
  std::function<void(T)> deliver;
  T value;
  bool delivered = false;
  void finish() {
    if (delivered) return;
    // Set before the call, so a callback that leads back into finish() cannot deliver a second
    // time.
    delivered = true;
    deliver(value);
  }
};

}  // namespace

QDialog* build_integer_dialog(QWidget* parent, const QString& title, const QString& prompt,
                              std::int64_t initial_value,
                              std::function<void(std::int64_t)> on_done) {
  QDialog* dialog = secondary_window(parent, "integer_dialog", title, Qt::WindowStaysOnTopHint);
  auto* label = new QLabel(prompt);
  add_with_margins(box_of(dialog), label, 15, 15, 15, 5, 0, Qt::AlignHCenter);
  auto* entry = new QLineEdit(QString::number(initial_value));
  entry->setObjectName("integer_entry");
  entry->setFixedWidth(width_for_chars(entry, 10));
  add_with_margins(box_of(dialog), entry, 15, 5, 15, 5, 0, Qt::AlignHCenter);
  auto* ok = new QPushButton(QStringLiteral("決定"));
  ok->setObjectName("ok_button");
  // The default button takes the Return key from anywhere in the dialog.
  ok->setDefault(true);
  add_with_margins(box_of(dialog), ok, 0, 5, 0, 15, 0, Qt::AlignHCenter);
  entry->setFocus();

  // Both handlers share this object, and their connections keep it alive after the builder
  // returns. It starts with initial_value, which is the answer if the button is never pressed.
  auto answer = std::make_shared<Answer<std::int64_t>>(
      Answer<std::int64_t>{std::move(on_done), initial_value});
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, entry, answer, initial_value] {
    // With initial_value 5, the text "12" stores 12, while text that does not parse stores 5. The
    // value must be set before accept(), because accept() emits finished and that delivers it.
    answer->value = text::parse_whole_number(u8(entry->text())).value_or(initial_value);
    dialog->accept();
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [answer] { answer->finish(); });
  return dialog;
}

QDialog* build_choice_dialog(QWidget* parent, const QString& question, const QStringList& options,
                             std::function<void(std::optional<std::size_t>)> on_done,
                             const QStringList& search_keys) {
  QDialog* dialog = secondary_window(parent, "choice_dialog", QStringLiteral("Fixture Type選択"),
                                     Qt::WindowStaysOnTopHint);
  auto* label = new QLabel(shown(question));
  label->setObjectName("question_label");
  label->setFont(sized_font(10, true));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  constexpr int kWrap = 480;
  if (label->sizeHint().width() > kWrap) {
    label->setWordWrap(true);
    label->setFixedWidth(kWrap);
  }
  add_with_margins(box_of(dialog), label, 10, 10, 10, 5, 0, Qt::AlignLeft);

  const int count = static_cast<int>(options.size());
  // Where every option shows at once there is nothing to narrow.
  QLineEdit* filter = nullptr;
  if (count > kChoiceRowsAtMost) {
    auto* row = new QWidget;
    row->setObjectName("choice_filter_row");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("絞り込み:"));
    caption->setObjectName("choice_filter_label");
    filter = new QLineEdit;
    filter->setObjectName("choice_filter");
    filter->setPlaceholderText(QStringLiteral("名前の一部を入力"));
    filter->setClearButtonEnabled(true);
    caption->setBuddy(filter);
    line->addWidget(caption);
    line->addWidget(filter, 1);
    add_with_margins(box_of(dialog), row, 10, 5, 10, 0);
  }

  auto* list = new QListView;
  list->setObjectName("choice_list");
  auto* model = new ChoiceListModel(options, search_keys, list);
  list->setModel(model);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row has one height: the view lays out a row count, not each row.
  list->setUniformItemSizes(true);
  // At most twelve rows show; the bar tells that more follow.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int rows = std::min(count, kChoiceRowsAtMost);
  // One height for every row, the tallest of those measured, so the rows shown are never cut
  // off.
  const int row_height = sampled_row_height(list, options);
  list->setItemDelegate(new FixedRowHeightDelegate(row_height, list));
  list->setFixedSize(width_for_chars(list, 70), rows * row_height + 2 * list->frameWidth());
  add_with_margins(box_of(dialog), list, 10, 5, 10, 5);

  auto* ok = new QPushButton(QStringLiteral("決定"));
  ok->setObjectName("ok_button");
  // No key binding of its own: Return must not confirm this dialog.
  ok->setAutoDefault(false);
  ok->setDefault(false);
  add_with_margins(box_of(dialog), ok, 0, 5, 0, 5, 0, Qt::AlignHCenter);
  // Focus on the filter, so that typing narrows at once; else on the button, so the list shows
  // no row as current before the user picks one.
  if (filter != nullptr) {
    filter->setFocus();
    QObject::connect(filter, &QLineEdit::textChanged, list, [list, model](const QString& text) {
      // The chosen option stays chosen where it is still shown.
      const QModelIndexList selected = list->selectionModel()->selectedIndexes();
      const bool chosen = !selected.isEmpty();
      const std::size_t option = chosen ? model->option_at(selected.front().row()) : 0;
      model->set_filter(text);
      const int row = chosen ? model->row_of(option) : -1;
      if (row >= 0) {
        list->selectionModel()->select(model->index(row), QItemSelectionModel::ClearAndSelect);
        list->scrollTo(model->index(row));
      }
    });
  } else {
    ok->setFocus();
  }

  using Choice = std::optional<std::size_t>;
  auto answer = std::make_shared<Answer<Choice>>(Answer<Choice>{std::move(on_done), std::nullopt});
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, list, model, answer] {
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) answer->value = model->option_at(selected.front().row());
    dialog->accept();
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [answer] { answer->finish(); });
  return dialog;
}

QDialog* build_warning_window(QWidget* parent, const QString& title, const QString& message) {
  QDialog* dialog = secondary_window(parent, "warning_window", title);
  auto* label = new QLabel(shown(message));
  label->setObjectName("warning_label");
  label->setTextFormat(Qt::PlainText);
  label->setFont(sized_font(10, true));
  set_text_colour(label, QColor("#c00000"));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  constexpr int kWrap = 420;
  if (label->sizeHint().width() > kWrap) {
    label->setWordWrap(true);
    label->setFixedWidth(kWrap);
  }
  add_with_margins(box_of(dialog), label, 15, 15, 15, 10);
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName("ok_button");
  add_with_margins(box_of(dialog), ok, 0, 0, 0, 15, 0, Qt::AlignHCenter);
  // Accepting closes the window, which also deletes it; no result is reported to the caller.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return dialog;
}

QDialog* build_processing_window(QWidget* parent, const QString& message,
                                 std::function<void()> on_cancel) {
  QDialog* dialog = secondary_window(parent, "processing_modal", QStringLiteral("処理中"),
                                     Qt::WindowStaysOnTopHint);
  auto* label = new QLabel(message);
  label->setObjectName("processing_label");
  label->setFont(sized_font(11, false));
  add_with_margins(box_of(dialog), label, 0, 20, 0, 10, 0, Qt::AlignHCenter);
  auto* bar = new QProgressBar;
  bar->setObjectName("processing_bar");
  bar->setRange(0, 0);  // indeterminate: the style animates it
  bar->setTextVisible(false);
  bar->setFixedWidth(250);
  add_with_margins(box_of(dialog), bar, 0, 5, 0, 5, 0, Qt::AlignHCenter);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル(閉じる)"));
  cancel->setObjectName("cancel_button");
  // Push buttons in a dialog are auto-default unless told otherwise, so without this Return could
  // trigger the cancel.
  cancel->setAutoDefault(false);
  add_with_margins(box_of(dialog), cancel, 0, 5, 0, 15, 0, Qt::AlignHCenter);
  // The click only runs on_cancel and does not close the dialog itself, so closing is up to the
  // callback or the owner of the window.
  QObject::connect(cancel, &QPushButton::clicked, dialog, std::move(on_cancel));
  return dialog;
}

}  // namespace plexaro::app
