// Pieces every run shares: the top-level failure guard and the reading of the port text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runs/run_host.h"

namespace plexaro::runs::detail {

// The status texts a run ends with when its body fails.
struct FailureStatus {
  const char* connection;  // after MA2ConnectionError
  const char* other;       // after any other failure
};

// The runs that talk to the console all fail with these; detection names its own connection
// failure.
inline constexpr FailureStatus kRunFailed{"⚠ 接続エラー", "⚠ エラー発生"};

// Runs body; on a failure logs it the house way ("\n⚠ " + message for the console error,
// "エラー: " + description for anything else) and gives the matching status. nullopt where body
// returned. Nothing escapes.
std::optional<std::string> caught_failure(RunHost& host, const FailureStatus& status,
                                          const std::function<void()>& body);

// caught_failure for a whole run: a failure leaves the busy state with its status. body leaves
// the busy state itself on success. While body works, every console step on this thread ends
// the run (quietly, with status.other) once host.stop_requested() says so.
void run_guarded(RunHost& host, const FailureStatus& status, const std::function<void()>& body);

// The log line of a failure other than the console error.
std::string error_line(const std::exception& e);

// The host's log as the callback that the conversations and the reconciliation write to.
inline std::function<void(const std::string&)> log_to(RunHost& host) {
  return [&host](const std::string& line) { host.print(line); };
}

}  // namespace plexaro::runs::detail
