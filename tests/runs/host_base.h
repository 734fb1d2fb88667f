// What every windowless RunHost of the tests and benches shares: questions answered from a
// script, the result table kept as rows the way the window keeps it, the busy state, and
// posted calls run at once on the calling thread. Free of any test framework, so the benches
// use it too; a question the script has no answer for goes to on_unscripted().
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/result_table.h"
#include "runs/run_host.h"
#include "runs/runs.h"
#include "text/text.h"

namespace plexaro::runs::testing {

class ScriptedHostBase : public RunHost {
 public:
  struct Question {
    std::string text;
    std::vector<std::string> options;
  };

  explicit ScriptedHostBase(double time_scale) : time_scale_(time_scale) {}

  // Answers, used in the order the run asks. A choice answer names the option text to pick;
  // nullopt closes the dialog without a choice.
  void answer_integer(std::int64_t value) { integers_.push_back(value); }
  void answer_choice(std::optional<std::string> option) { choices_.push_back(std::move(option)); }
  void answer_choices(const std::vector<std::string>& options) {
    for (const auto& o : options) choices_.push_back(o);
  }

  // ---- RunHost (print is the deriving host's) ----
  void set_busy(bool is_busy, const std::string& message) override {
    record(std::string("set_busy:") + (is_busy ? "on:" : "off:") + message);
    busy_ = is_busy;
    status_ = message;
  }
  void refresh_tree_counts() override {
    record("refresh_tree_counts");
    const auto data = data_.snapshot();
    rows_ = app::tree_rows(data.records, data.id_warnings);
  }
  void update_tree_match(const std::string& type_name, const std::string& match_text) override {
    record("update_tree_match:" + type_name + ":" + match_text);
    const auto warnings = data_.id_warnings();
    for (auto& row : rows_) {
      if (row.key == type_name)
        row.match = app::match_text_with_warning(match_text, type_name, warnings);
    }
  }
  void set_importexport_dir(const std::string& folder) override {
    record("set_importexport_dir:" + folder);
    importexport_dir_ = folder;
  }
  void show_warning(const std::string& title, const std::string& message) override {
    record("show_warning:" + title);
    warnings_shown_.push_back({title, message});
  }
  std::vector<std::string> tree_type_names() override {
    record("tree_type_names");
    std::vector<std::string> names;
    for (const auto& row : rows_) names.push_back(row.key);
    return names;
  }
  std::int64_t ask_integer(const std::string& title, const std::string& prompt,
                           std::int64_t initial_value) override {
    record("ask_integer:" + title);
    integer_questions_.push_back({title + "|" + prompt + "|" + std::to_string(initial_value), {}});
    if (integers_.empty()) {
      on_unscripted("integer", prompt, std::nullopt);
      return initial_value;
    }
    const std::int64_t value = integers_.front();
    integers_.pop_front();
    return value;
  }
  std::optional<std::size_t> ask_choice(const std::string& question,
                                        const std::vector<std::string>& options) override {
    record("ask_choice:" + question);
    choice_questions_.push_back({question, options});
    if (choices_.empty()) {
      on_unscripted("choice", question, std::nullopt);
      return std::nullopt;
    }
    const std::optional<std::string> answer = choices_.front();
    choices_.pop_front();
    if (!answer) return std::nullopt;
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i] == *answer) return i;
    }
    on_unscripted("choice", question, answer);
    return std::nullopt;
  }
  WorkingData& working_data() override { return data_; }
  double time_scale() const override { return time_scale_; }
  std::optional<std::filesystem::path> type_choices_file() const override {
    return type_choices_file_;
  }
  void set_type_choices_file(std::filesystem::path file) { type_choices_file_ = std::move(file); }

  // ---- What the run did ----
  bool busy() const { return busy_; }
  const std::string& status() const { return status_; }
  const std::vector<app::TreeRow>& rows() const { return rows_; }
  const std::optional<std::string>& importexport_dir() const { return importexport_dir_; }
  const std::vector<Question>& choice_questions() const { return choice_questions_; }
  const std::vector<Question>& integer_questions() const { return integer_questions_; }
  const std::vector<std::pair<std::string, std::string>>& warnings_shown() const {
    return warnings_shown_;
  }
  std::size_t unused_answers() const { return integers_.size() + choices_.size(); }

 protected:
  // The window's log sink drops a blank message; a host that keeps a log drops the same ones,
  // so that a test reads the log the user would see.
  static bool dropped_by_sink(std::string_view message) { return text::is_blank(message); }
  // Every host call but print, in order, for a host that keeps a trail of them.
  virtual void record(const std::string& /*event*/) {}
  // A question ("integer" or "choice") the script had no answer for: none left
  // (missing_option empty), or the scripted option text is no option of the question.
  virtual void on_unscripted(const char* kind, const std::string& question,
                             const std::optional<std::string>& missing_option) = 0;

 private:
  double time_scale_;
  WorkingData data_;
  std::deque<std::int64_t> integers_;
  std::deque<std::optional<std::string>> choices_;
  std::vector<Question> choice_questions_;
  std::vector<Question> integer_questions_;
  std::vector<std::pair<std::string, std::string>> warnings_shown_;
  std::vector<app::TreeRow> rows_;
  std::optional<std::string> importexport_dir_;
  std::optional<std::filesystem::path> type_choices_file_;
  std::string status_;
  bool busy_ = false;
};

}  // namespace plexaro::runs::testing
