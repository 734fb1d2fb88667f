// Pieces every run shares: the top-level failure guard and the reading of the port text.
#pragma once

#include <functional>
#include <string>

#include "runs/run_host.h"

namespace plexaro::runs::detail {

// The status texts a run ends with when its body fails.
struct FailureStatus {
  std::string connection;  // after MA2ConnectionError
  std::string other;       // after any other failure
};

// Runs body; on a failure logs it the house way ("\n⚠ " + message for the console error,
// "エラー: " + description for anything else) and leaves the busy state with the matching
// status. body leaves the busy state itself on success. Nothing escapes.
void run_guarded(RunHost& host, const FailureStatus& status, const std::function<void()>& body);

// The log line of a failure other than the console error.
std::string error_line(const std::exception& e);

}  // namespace plexaro::runs::detail
