/*
 * Runs each body on its own thread and keeps the thread next to a shared flag that tells whether
 * the body has returned. Starting a run first joins the threads whose flag is set; stopping raises
 * one atomic that the running threads poll, then joins them all.
 */
#include "runs/run_owner.h"

#include <exception>
#include <iostream>
#include <utility>

#include "console/console.h"

namespace plexaro::runs {

RunOwner::~RunOwner() { stop_and_wait(); }

bool RunOwner::start(std::function<void()> body) {
  if (stopping()) return false;
  join_returned();
  // Shared by the thread and its Run entry, so the flag stays valid while the entry is moved
  // between vectors.
  auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, body = std::move(body), returned] {
    {
      const console::StopScope stop([this] { return stopping(); });
      try {
        body();
      } catch (const console::ConversationStopped&) {
        // Told to stop: the run ends where its last step left the console.
      } catch (const std::exception& e) {
        std::cerr << "plexaro: a run ended with an unexpected error: " << e.what() << '\n';
      } catch (...) {
        std::cerr << "plexaro: a run ended with an unexpected error\n";
      }
    }
    // Set last, after every exception has been handled, so that join_returned never waits for a
    // body still at work.
    returned->store(true, std::memory_order_release);
  });
  const std::lock_guard lock(mutex_);
  runs_.push_back({std::move(thread), std::move(returned)});
  return true;
}

void RunOwner::stop_and_wait() {
  stopping_.store(true, std::memory_order_release);
  std::vector<Run> runs;
  {
    const std::lock_guard lock(mutex_);
    // Taken out under the lock but joined outside it, so running() is not blocked during the wait.
    runs.swap(runs_);
  }
  for (Run& run : runs) run.thread.join();
}

std::size_t RunOwner::running() const {
  const std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const Run& run : runs_) count += run.returned->load(std::memory_order_acquire) ? 0 : 1;
  return count;
}

void RunOwner::join_returned() {
  std::vector<Run> returned;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = runs_.begin(); it != runs_.end();) {
      if (it->returned->load(std::memory_order_acquire)) {
        returned.push_back(std::move(*it));
        it = runs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Each has returned from its body, so these joins wait for no more than its thread's end.
  for (Run& run : returned) run.thread.join();
}

}  // namespace plexaro::runs
