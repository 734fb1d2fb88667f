// The one owner of a window's runs: it starts each run on a thread of its own, knows which are
// still going, and when the program closes tells them to stop at their next step and waits for
// them.
//
// Thread rules: start(), stop_and_wait() and the destructor are called on one thread, the
// owner's (the window's UI thread), never from a run it started. stopping() may be called from
// any thread. While a run's body works, every console step on its thread first asks whether the
// owner is stopping (a console::StopScope) and ends the conversation with
// console::ConversationStopped before it sends anything more.
//
// How long stop_and_wait() waits: a run is stopped at its next step, and every step is bounded
// (the connect timeout, the step's pause, the read deadline), so the wait is one step's bound,
// at most a pause and pacing::kReadDeadline at the run's time scale, provided a run's other
// waits also end on stopping(): the window's blocking posts give up on it (RunHost
// stop_requested). A run that reads a workbook or checks a patch stops when that work ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plexaro::runs {

class RunOwner {
 public:
  RunOwner() = default;
  // stop_and_wait().
  ~RunOwner();
  RunOwner(const RunOwner&) = delete;
  RunOwner& operator=(const RunOwner&) = delete;

  // Starts body on a thread of its own; false, and body not run, once stopping. What body throws
  // is written to standard error: a run catches its own failures, so that is a fault of ours.
  bool start(std::function<void()> body);
  // Tells every run to stop at its next step and waits until each has returned. Later starts
  // are refused.
  void stop_and_wait();
  bool stopping() const { return stopping_.load(std::memory_order_acquire); }
  // The runs started and not yet returned.
  std::size_t running() const;

 private:
  struct Run {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> returned;
  };
  // Joins the runs that have returned (owner's thread).
  void join_returned();

  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;  // guards runs_
  std::vector<Run> runs_;
};

}  // namespace plexaro::runs
