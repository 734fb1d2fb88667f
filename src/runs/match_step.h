// The second half of the load run, on the load run's own thread.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "runs/run_host.h"

namespace plexaro::runs::detail {

// Empties type_matches, fetches the console's fixture types, decides (asking where needed) a
// console type for every workbook type name in code-point order, then sets type_matches and
// drops the records of the unresolved types. A type question that a remembered choice answers
// is not asked. Handles its own failures.
struct MatchStepResult {
  // The status text the load run is to end with after a failure (one of kRunFailed's), else
  // nullopt.
  std::optional<std::string> failure;
  // The type names answered from the remembered choices.
  std::set<std::string> remembered;
};
MatchStepResult match_step(RunHost& host, const FieldSnapshot& snapshot);

}  // namespace plexaro::runs::detail
