/*
 * Forwards a run's calls to the main window in three ways. Updates are posted as closures for the
 * UI thread, questions go to window methods that wait for the answer, and state such as the stop
 * flag is read directly. The adapter keeps nothing but the window reference.
 */
#include "app/window_run_host.h"

#include <QLineEdit>

#include "app/ma2_gui_app.h"
#include "app/ui_helpers.h"

namespace plexaro::app {

void WindowRunHost::print(const std::string& message) { window_.print(message); }

// ---- Posted calls ----

void WindowRunHost::set_busy(bool is_busy, const std::string& message) {
  // The closure runs after this call may have returned, so it owns its text and refers to the
  // window itself, not to the caller's strings. The other posted calls follow the same rule.
  window_.post(
      [&window = window_, is_busy, text = qs(message)] { window._set_busy(is_busy, text); });
}

void WindowRunHost::refresh_tree_counts() {
  window_.post([&window = window_] { window._refresh_tree_counts(); });
}

void WindowRunHost::update_tree_match(const std::string& type_name, const std::string& match_text) {
  window_.post([&window = window_, type_name, match_text] {
    window._update_tree_match(type_name, match_text);
  });
}

void WindowRunHost::set_importexport_dir(const std::string& folder) {
  // The widget is touched only inside the closure, because Qt allows widget access on the UI
  // thread alone.
  window_.post([&window = window_, text = qs(folder)] { window.importexport_var->setText(text); });
}

void WindowRunHost::show_warning(const std::string& title, const std::string& message) {
  // Shortened here, on the run's thread: the UI thread never holds a name of megabytes.
  window_.post([&window = window_, t = shown(title), m = shown(message)] {
    window._show_warning_modal(t, m);
  });
}

// ---- Blocking posts ----

std::vector<std::string> WindowRunHost::tree_type_names() { return window_._tree_type_names(); }

std::int64_t WindowRunHost::ask_integer(const std::string& title, const std::string& prompt,
                                        std::int64_t initial_value) {
  return window_._ask_integer(title, prompt, initial_value);
}

std::optional<std::size_t> WindowRunHost::ask_choice(const std::string& question,
                                                     const std::vector<std::string>& options) {
  // The optional is passed on unchanged, so the run itself must handle an answer without a choice.
  return window_._ask_choice(question, options);
}

// ---- What the window holds for its runs ----

bool WindowRunHost::stop_requested() const { return window_.runs_.stopping(); }

runs::WorkingData& WindowRunHost::working_data() { return window_.working_data(); }

double WindowRunHost::time_scale() const { return window_.time_scale_; }

std::optional<std::filesystem::path> WindowRunHost::type_choices_file() const {
  return window_.type_choices_file();
}

}  // namespace plexaro::app
