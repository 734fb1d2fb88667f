// The seam between the runs and the window. A run never sees a widget: it gets a RunHost.
//
// Thread rules: every method may be called from a run's background thread. The posting
// methods (set_busy, refresh_tree_counts, update_tree_match, set_importexport_dir,
// show_warning) return at once; the call runs later on the UI thread, one at a time, in the
// order posted. tree_type_names, ask_integer and ask_choice are blocking posts: they wait
// for the UI thread's answer, without a time limit until the runs are told to stop (then they
// throw console::ConversationStopped), and must never be called on the UI thread. print and
// stop_requested may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runs/working_data.h"

namespace plexaro::runs {

// The port field as typed and as read, once, when the fields are taken.
struct PortField {
  std::string text;                    // port_var
  std::optional<std::int64_t> number;  // nullopt where the text is no whole number
};
// The port field of text, read: what the window does once when it takes the fields.
PortField port_field(std::string text);

// The texts of the window's fields, taken on the UI thread when a run starts.
struct FieldSnapshot {
  std::string host;              // host_var
  PortField port;                // port_var
  std::string username;          // user_var
  std::string password;          // pass_var
  std::string importexport_dir;  // importexport_var
  std::string excel_path;        // excel_path
  std::string format;            // format_var: "simple" or "tamsa"
};

class RunHost {
 public:
  virtual ~RunHost() = default;

  // The log sink; blank messages are dropped by the sink.
  virtual void print(const std::string& message) = 0;

  // Posted calls.
  virtual void set_busy(bool is_busy, const std::string& message) = 0;
  virtual void refresh_tree_counts() = 0;
  virtual void update_tree_match(const std::string& type_name, const std::string& match_text) = 0;
  virtual void set_importexport_dir(const std::string& folder) = 0;
  virtual void show_warning(const std::string& title, const std::string& message) = 0;

  // Blocking posts.
  virtual std::vector<std::string> tree_type_names() = 0;
  // The confirmed whole number, or initial_value where the text was none.
  virtual std::int64_t ask_integer(const std::string& title, const std::string& prompt,
                                   std::int64_t initial_value) = 0;
  // The position of the chosen option, or nullopt where none was chosen.
  virtual std::optional<std::size_t> ask_choice(const std::string& question,
                                                const std::vector<std::string>& options) = 0;

  // True once the runs are told to stop (the program is closing): a run ends at its next step.
  virtual bool stop_requested() const { return false; }

  // The working data shared by all runs and the window.
  virtual WorkingData& working_data() = 0;

  // Scale of every pause and quiet wait of the console conversations: 1.0 in the program.
  virtual double time_scale() const { return 1.0; }

  // Where the answers to type questions are remembered (type_choices.json in the per-user
  // folder); nullopt remembers nothing and answers nothing from memory.
  virtual std::optional<std::filesystem::path> type_choices_file() const { return std::nullopt; }
};

}  // namespace plexaro::runs
