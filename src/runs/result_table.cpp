// The match texts that the runs give the result table, and the duplicate-ID warning window's.
#include <string>

#include "patch/patch.h"
#include "runs/runs.h"

namespace plexaro::runs {

// A type missing from matches reads as skipped, whatever remembered says. The flag only changes
// the prefix of a type that has a match.
std::string match_text(const console::TypeMatches& matches, const std::string& type_name,
                       bool remembered) {
  auto it = matches.find(type_name);
  if (it == matches.end()) return "スキップ(未対応)";
  return (remembered ? "OK(記憶): " : "OK: ") + patch::entry_label(it->second);
}

// Adds one line per warning in the order given. The heading is written even for an empty list, so
// callers check for that first.
std::string id_warning_message(const addresslist::IdWarnings& warnings) {
  std::string message = "以下の機材でFixture IDの重複が見つかりました:\n";
  for (const auto& [type, warning] : warnings) message += "\n・" + type + ": " + warning;
  return message;
}

}  // namespace plexaro::runs
