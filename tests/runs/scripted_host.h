// A RunHost without a window: questions are answered from a script, every call the run makes
// is recorded in order, and posted calls run at once on the calling thread. The result table is
// kept as rows the way the window keeps it, so a test can read what the user would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "runs/run_host.h"
#include "runs/runs.h"

namespace plexaro::runs::testing {

class ScriptedHost : public RunHost {
 public:
  struct Question {
    std::string text;
    std::vector<std::string> options;
  };

  explicit ScriptedHost(double time_scale = 0.02) : time_scale_(time_scale) {}

  // Answers, used in the order the run asks. A choice answer names the option text to pick;
  // nullopt closes the dialog without a choice.
  void answer_integer(std::int64_t value) { integers_.push_back(value); }
  void answer_choice(std::optional<std::string> option) { choices_.push_back(std::move(option)); }
  void answer_choices(const std::vector<std::string>& options) {
    for (const auto& o : options) choices_.push_back(o);
  }

  // ---- RunHost ----
  void print(const std::string& message) override {
    events_.push_back("print:" + message);
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) return;  // the sink drops it
    std::size_t start = 0;
    while (true) {
      const std::size_t end = message.find('\n', start);
      log_.push_back(message.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  void set_busy(bool is_busy, const std::string& message) override {
    events_.push_back(std::string("set_busy:") + (is_busy ? "on:" : "off:") + message);
    busy_ = is_busy;
    status_ = message;
  }
  void refresh_tree_counts() override {
    events_.push_back("refresh_tree_counts");
    auto [records, warnings] = data_.records_and_warnings();
    rows_ = tree_rows(records, warnings);
  }
  void update_tree_match(const std::string& type_name, const std::string& match_text) override {
    events_.push_back("update_tree_match:" + type_name + ":" + match_text);
    const auto warnings = data_.id_warnings();
    for (auto& row : rows_) {
      if (row.key == type_name) row.match = match_text_with_warning(match_text, type_name, warnings);
    }
  }
  void set_importexport_dir(const std::string& folder) override {
    events_.push_back("set_importexport_dir:" + folder);
    importexport_dir_ = folder;
  }
  void show_warning(const std::string& title, const std::string& message) override {
    events_.push_back("show_warning:" + title);
    warnings_shown_.push_back({title, message});
  }
  std::vector<std::string> tree_type_names() override {
    events_.push_back("tree_type_names");
    std::vector<std::string> names;
    for (const auto& row : rows_) names.push_back(row.key);
    return names;
  }
  std::int64_t ask_integer(const std::string& title, const std::string& prompt,
                           std::int64_t initial_value) override {
    events_.push_back("ask_integer:" + title);
    integer_questions_.push_back({title + "|" + prompt + "|" + std::to_string(initial_value), {}});
    if (integers_.empty()) {
      ADD_FAILURE() << "unscripted integer question: " << prompt;
      return initial_value;
    }
    const std::int64_t value = integers_.front();
    integers_.pop_front();
    return value;
  }
  std::optional<std::size_t> ask_choice(const std::string& question,
                                        const std::vector<std::string>& options) override {
    events_.push_back("ask_choice:" + question);
    choice_questions_.push_back({question, options});
    if (choices_.empty()) {
      ADD_FAILURE() << "unscripted choice question: " << question;
      return std::nullopt;
    }
    const std::optional<std::string> answer = choices_.front();
    choices_.pop_front();
    if (!answer) return std::nullopt;
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i] == *answer) return i;
    }
    ADD_FAILURE() << "scripted answer '" << *answer << "' is no option of: " << question;
    return std::nullopt;
  }
  WorkingData& working_data() override { return data_; }
  double time_scale() const override { return time_scale_; }

  // ---- What the run did ----
  // The log view: one entry per line; a message beginning with "\n" gives an empty line first.
  const std::vector<std::string>& log() const { return log_; }
  // Every call in order: "print:...", "set_busy:on:...", "update_tree_match:type:text", ...
  const std::vector<std::string>& events() const { return events_; }
  std::vector<std::string> busy_calls() const {
    std::vector<std::string> out;
    for (const auto& e : events_) {
      if (e.rfind("set_busy:", 0) == 0) out.push_back(e.substr(9));
    }
    return out;
  }
  bool busy() const { return busy_; }
  const std::string& status() const { return status_; }
  const std::vector<TreeRow>& rows() const { return rows_; }
  const std::optional<std::string>& importexport_dir() const { return importexport_dir_; }
  const std::vector<Question>& choice_questions() const { return choice_questions_; }
  const std::vector<Question>& integer_questions() const { return integer_questions_; }
  const std::vector<std::pair<std::string, std::string>>& warnings_shown() const {
    return warnings_shown_;
  }
  std::size_t unused_answers() const { return integers_.size() + choices_.size(); }
  bool logged(const std::string& line) const {
    for (const auto& l : log_) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  double time_scale_;
  WorkingData data_;
  std::deque<std::int64_t> integers_;
  std::deque<std::optional<std::string>> choices_;
  std::vector<std::string> events_;
  std::vector<std::string> log_;
  std::vector<Question> choice_questions_;
  std::vector<Question> integer_questions_;
  std::vector<std::pair<std::string, std::string>> warnings_shown_;
  std::vector<TreeRow> rows_;
  std::optional<std::string> importexport_dir_;
  std::string status_;
  bool busy_ = false;
};

}  // namespace plexaro::runs::testing
