// A RunHost without a window for the run tests: questions are answered from a script (an
// unscripted one fails the test), every call the run makes is recorded in order, and posted
// calls run at once on the calling thread. The result table is kept as rows the way the window
// keeps it, so a test can read what the user would see.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host_base.h"

namespace plexaro::runs::testing {

class ScriptedHost : public ScriptedHostBase {
 public:
  explicit ScriptedHost(double time_scale = 0.02) : ScriptedHostBase(time_scale) {}

  void print(const std::string& message) override {
    events_.push_back("print:" + message);
    if (dropped_by_sink(message)) return;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = message.find('\n', start);
      log_.push_back(message.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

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
  bool logged(const std::string& line) const {
    for (const auto& l : log_) {
      if (l == line) return true;
    }
    return false;
  }

 protected:
  void record(const std::string& event) override { events_.push_back(event); }
  void on_unscripted(const char* kind, const std::string& question,
                     const std::optional<std::string>& missing_option) override {
    if (missing_option) {
      ADD_FAILURE() << "scripted answer '" << *missing_option << "' is no option of: " << question;
    } else {
      ADD_FAILURE() << "unscripted " << kind << " question: " << question;
    }
  }

 private:
  std::vector<std::string> events_;
  std::vector<std::string> log_;
};

}  // namespace plexaro::runs::testing
