// The secondary windows through which runs talk to the user. Each builder makes the window
// (owned by parent, deleted when it closes) but neither places nor shows it. UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace plexaro::app {

// on_done is called exactly once: with the confirmed number ("決定" or Return), or with
// initial_value where the text is no whole number or the window is closed otherwise.
QDialog* build_integer_dialog(QWidget* parent, const QString& title, const QString& prompt,
                              std::int64_t initial_value,
                              std::function<void(std::int64_t)> on_done);

// on_done is called exactly once: with the selected option's position in `options` (the texts
// as shown, shortened already), or nullopt where no row was selected or the window is closed
// otherwise. With more options than the list shows at once, a filter field above the list
// narrows it to the options whose text holds every word typed; search_keys are the options
// folded by text::search_key, made off the UI thread for a large list (made at the first filter
// text where empty).
QDialog* build_choice_dialog(QWidget* parent, const QString& question, const QStringList& options,
                             std::function<void(std::optional<std::size_t>)> on_done,
                             const QStringList& search_keys = {});

// A red message that needs no answer.
QDialog* build_warning_window(QWidget* parent, const QString& title, const QString& message);

// The processing window: message, a moving bar and the cancel button.
QDialog* build_processing_window(QWidget* parent, const QString& message,
                                 std::function<void()> on_cancel);

}  // namespace plexaro::app
