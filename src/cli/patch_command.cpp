// plexaro-tool patch: the patch file text for records and matches given as JSON.
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "cli/command_registry.h"
#include "cli/json_io.h"
#include "patch/patch.h"
#include "text/text.h"

namespace plexaro::cli {
namespace {

// Exit status is 2 for a usage error and 1 when the patch cannot be built or written. Only
// PatchBuildError is caught here, so any other exception from reading or parsing the files passes
// to the caller.
int run(const std::vector<std::string>& args, std::istream& /*in*/, std::ostream& out,
        std::ostream& err) {
  std::string records_path;
  std::string matches_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option given last, without a value, falls through to the error branch and is reported as
    // unexpected. A repeated option keeps its last value.
    if (args[i] == "--records" && i + 1 < args.size()) {
      records_path = args[++i];
    } else if (args[i] == "--matches" && i + 1 < args.size()) {
      matches_path = args[++i];
    } else {
      err << "patch: unexpected argument '" << args[i] << "'\n";
      return 2;
    }
  }
  if (records_path.empty() || matches_path.empty()) {
    err << "patch: --records FILE and --matches FILE are required\n";
    return 2;
  }
  std::istringstream records_text(read_file(records_path));
  const auto records = read_records(records_text);
  const auto matches = type_matches_from_json(Json::parse(read_file(matches_path)));
  std::string xml;
  try {
    // The whole text is built in memory before any output, so a failed build leaves standard
    // output empty.
    xml = patch::build_xml(records, matches);
  } catch (const patch::PatchBuildError& error) {
    err << text::escape_control_characters(error.what(), true) << '\n';
    return 1;
  }
  out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
  out.flush();
  // The flush comes before this test so that a write error held back by buffering still turns into
  // exit status 1.
  return out ? 0 : 1;
}

const CommandRegistrar registrar(
    "patch",
    Command{"write the patch file text for records and type matches",
            "usage: plexaro-tool patch --records FILE --matches FILE\n"
            "  --records: JSON lines, one AddressRecord per line (as plexaro-tool read prints).\n"
            "  --matches: one JSON object from type name to {No, LongName, ShortName,\n"
            "  Manufacturer, DMXFootprint, Mode}.\n"
            "  Writes the patch file text to standard output with line feeds; a record whose\n"
            "  type has no match fails with exit status 1 and the reason on standard error.\n",
            run});

}  // namespace
}  // namespace plexaro::cli
