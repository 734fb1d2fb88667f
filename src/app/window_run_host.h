// WindowRunHost: the main window's face towards its runs. Each run that the window starts gets
// it as its RunHost; it hands the run's calls to the window on the UI thread and gives the
// window's answers back to the run.
//
// Thread rules: made and destroyed with the window, on the UI thread. Its methods are called
// from the runs' threads as run_host.h says: the posting ones hand their call to the UI thread
// and return at once, the blocking ones (tree_type_names, ask_integer, ask_choice) wait for the
// UI thread's answer, or until the window's runs are told to stop, and must never be called on
// the UI thread (a debug build aborts, a release build throws std::logic_error). print,
// stop_requested, working_data, time_scale and type_choices_file may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runs/run_host.h"
#include "runs/working_data.h"

namespace plexaro::app {

class MA2GuiApp;

class WindowRunHost final : public runs::RunHost {
 public:
  explicit WindowRunHost(MA2GuiApp& window) : window_(window) {}
  WindowRunHost(const WindowRunHost&) = delete;
  WindowRunHost& operator=(const WindowRunHost&) = delete;

  void print(const std::string& message) override;
  void set_busy(bool is_busy, const std::string& message) override;
  void refresh_tree_counts() override;
  void update_tree_match(const std::string& type_name, const std::string& match_text) override;
  void set_importexport_dir(const std::string& folder) override;
  void show_warning(const std::string& title, const std::string& message) override;
  std::vector<std::string> tree_type_names() override;
  std::int64_t ask_integer(const std::string& title, const std::string& prompt,
                           std::int64_t initial_value) override;
  std::optional<std::size_t> ask_choice(const std::string& question,
                                        const std::vector<std::string>& options) override;
  bool stop_requested() const override;
  runs::WorkingData& working_data() override;
  double time_scale() const override;
  std::optional<std::filesystem::path> type_choices_file() const override;

 private:
  MA2GuiApp& window_;
};

}  // namespace plexaro::app
