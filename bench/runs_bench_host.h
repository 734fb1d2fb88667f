// A RunHost for the full-scale run benchmarks: no window, questions answered from a script,
// and every printed message stamped with its arrival time so that a benchmark can read how
// long the parts of a run took from the log alone.
//
// Thread rules: a run calls it from the one thread that runs the benchmark; posted calls run
// at once on that thread. Nothing here is shared with another thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "runs/host_base.h"

namespace plexaro::runs::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The run tests' scripted host at full scale, stamping each printed message on arrival.
class TimedHost : public runs::testing::ScriptedHostBase {
 public:
  struct Stamped {
    Clock::time_point at;
    std::string message;
  };

  TimedHost() : ScriptedHostBase(1.0) {}

  void print(const std::string& message) override {
    const auto now = Clock::now();
    if (dropped_by_sink(message)) return;
    printed_.push_back({now, message});
    if (echo_) std::printf("%s\n", message.c_str());
  }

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
  // Questions the script had no answer for; a full road must leave none.
  const std::vector<std::string>& unscripted() const { return unscripted_; }

 protected:
  void on_unscripted(const char*, const std::string& question,
                     const std::optional<std::string>& missing_option) override {
    unscripted_.push_back(missing_option ? question + " (no option '" + *missing_option + "')"
                                         : question);
  }

 private:
  std::vector<Stamped> printed_;
  std::vector<std::string> unscripted_;
  bool echo_ = false;
};

}  // namespace plexaro::runs::bench
