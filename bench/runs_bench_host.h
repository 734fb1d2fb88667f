// A RunHost for the full-scale run benchmarks: no window, questions answered from a script,
// and every printed message stamped with its arrival time so that a benchmark can read how
// long the parts of a run took from the log alone.
//
// Thread rules: a run calls it from the one thread that runs the benchmark; posted calls run
// at once on that thread. Nothing here is shared with another thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "runs/run_host.h"
#include "runs/runs.h"

namespace plexaro::runs::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

class TimedHost : public RunHost {
 public:
  struct Stamped {
    Clock::time_point at;
    std::string message;
  };

  void answer_integer(std::int64_t value) { integers_.push_back(value); }
  void answer_choice(std::optional<std::string> option) { choices_.push_back(std::move(option)); }

  // ---- RunHost ----
  void print(const std::string& message) override {
    const auto now = Clock::now();
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) return;  // the sink drops it
    printed_.push_back({now, message});
    if (echo_) std::printf("%s\n", message.c_str());
  }
  void set_busy(bool is_busy, const std::string& message) override {
    busy_ = is_busy;
    status_ = message;
  }
  void refresh_tree_counts() override {
    auto [records, warnings] = data_.records_and_warnings();
    rows_ = tree_rows(records, warnings);
  }
  void update_tree_match(const std::string&, const std::string&) override {}
  void set_importexport_dir(const std::string& folder) override { importexport_dir_ = folder; }
  void show_warning(const std::string& title, const std::string&) override {
    warnings_shown_.push_back(title);
  }
  std::vector<std::string> tree_type_names() override {
    std::vector<std::string> names;
    for (const auto& row : rows_) names.push_back(row.key);
    return names;
  }
  std::int64_t ask_integer(const std::string&, const std::string& prompt,
                           std::int64_t initial_value) override {
    if (integers_.empty()) {
      unscripted_.push_back(prompt);
      return initial_value;
    }
    const std::int64_t value = integers_.front();
    integers_.pop_front();
    return value;
  }
  std::optional<std::size_t> ask_choice(const std::string& question,
                                        const std::vector<std::string>& options) override {
    if (choices_.empty()) {
      unscripted_.push_back(question);
      return std::nullopt;
    }
    const std::optional<std::string> answer = choices_.front();
    choices_.pop_front();
    if (!answer) return std::nullopt;
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i] == *answer) return i;
    }
    unscripted_.push_back(question + " (no option '" + *answer + "')");
    return std::nullopt;
  }
  WorkingData& working_data() override { return data_; }
  double time_scale() const override { return 1.0; }

  // ---- What the run did ----
  void echo(bool on) { echo_ = on; }
  const std::vector<Stamped>& printed() const { return printed_; }
  // The arrival time of the first message (from index `from` on) that begins with prefix.
  std::optional<Clock::time_point> first_print(const std::string& prefix,
                                               std::size_t from = 0) const {
    for (std::size_t i = from; i < printed_.size(); ++i) {
      if (printed_[i].message.rfind(prefix, 0) == 0) return printed_[i].at;
    }
    return std::nullopt;
  }
  const std::string& status() const { return status_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& importexport_dir() const { return importexport_dir_; }
  const std::vector<std::string>& warnings_shown() const { return warnings_shown_; }
  // Questions the script had no answer for; a full road must leave none.
  const std::vector<std::string>& unscripted() const { return unscripted_; }
  std::size_t unused_answers() const { return integers_.size() + choices_.size(); }

 private:
  WorkingData data_;
  std::deque<std::int64_t> integers_;
  std::deque<std::optional<std::string>> choices_;
  std::vector<Stamped> printed_;
  std::vector<TreeRow> rows_;
  std::vector<std::string> warnings_shown_;
  std::vector<std::string> unscripted_;
  std::optional<std::string> importexport_dir_;
  std::string status_;
  bool busy_ = false;
  bool echo_ = false;
};

}  // namespace plexaro::runs::bench
